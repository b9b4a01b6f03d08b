// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/whole_file.hpp"

#include <array>
#include <cstring>

namespace talvorn::results {

namespace {

// Reads a regular file into one string through the given file system, or returns an InputError
// with the path and the step that failed.
InputError system_error(const std::string& path, const char* what, int error_number) {
    return InputError{path, 0, std::string(what) + ": " + std::strerror(error_number)};
}

}  // namespace

std::variant<std::string, InputError> read_whole_file(platform::FileSystem& fs,
                                                      const std::string& path,
                                                      std::uint64_t most_bytes,
                                                      std::string_view too_big) {
    auto opened = fs.open_read(path);
    if (!opened.ok()) {
        return system_error(path, "cannot open", opened.error);
    }
    const platform::FileHandle handle = opened.value;
    auto info = fs.info(handle);
    if (info.ok() && info.value.type != platform::FileType::Regular) {
        fs.close(handle);
        return InputError{path, 0, "not a regular file"};
    }
    auto refuse_size = [&] {
        fs.close(handle);
        return InputError{path, 0, std::string(too_big)};
    };
    if (info.ok() && info.value.size > most_bytes) {
        return refuse_size();
    }
    std::string text;
    if (info.ok()) {
        text.reserve(info.value.size);
    }
    std::array<char, 65536> buffer;
    for (;;) {
        auto got = fs.read(handle, buffer.data(), buffer.size());
        if (!got.ok()) {
            fs.close(handle);
            return system_error(path, "cannot read", got.error);
        }
        if (got.value == 0) {
            break;
        }
        text.append(buffer.data(), got.value);
        if (text.size() > most_bytes) {
            return refuse_size();
        }
    }
    fs.close(handle);
    return text;
}

}  // namespace talvorn::results
