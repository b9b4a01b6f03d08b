// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_routines.hpp"

#include <array>
#include <cerrno>
#include <string_view>

#include "platform/atomic_file_writer.hpp"

namespace talvorn::platform {

// File operations built on the FileSystem seam, with failures returned as values that carry the
// errno. The copy streams the source through an AtomicFileWriter, so the destination changes only
// at the commit after the last block. The look-up and the same-file test go by path through stat,
// which follows symlinks.
FileDetails check_file_exist(FileSystem& fs, const std::filesystem::path& path) {
    auto info = fs.stat(path.string());
    if (!info.ok()) {
        return {info.error, 0};
    }
    return {0, info.value.size};
}

std::optional<FileError> copy_file(FileSystem& fs, const std::filesystem::path& source,
                                   const std::filesystem::path& destination) {
    const std::string from = source.string();
    auto opened = fs.open_read(from);
    if (!opened.ok()) {
        return FileError{"open", from, opened.error};
    }
    const FileHandle input = opened.value;
    // Closes the source and blames it in the error; failures on the destination side come from
    // writer.error() instead.
    auto read_failure = [&](const char* operation, int error_number) {
        fs.close(input);
        return FileError{operation, from, error_number};
    };
    // Asks the open handle, not the path, so the file checked is the one that is read. A directory
    // can be opened for reading, so it is turned away here with EISDIR.
    auto info = fs.info(input);
    if (!info.ok()) {
        return read_failure("open", info.error);
    }
    if (info.value.type != FileType::Regular) {
        return read_failure("copy", info.value.type == FileType::Directory ? EISDIR : EINVAL);
    }

    AtomicFileWriter writer(fs);
    if (!writer.open(destination)) {
        fs.close(input);
        return writer.error();
    }
    std::array<char, 16384> buffer;
    for (;;) {
        auto got = fs.read(input, buffer.data(), buffer.size());
        if (!got.ok()) {
            return read_failure("read", got.error);  // the writer drops the new copy
        }
        // Zero bytes without an error is the end of the file; a short read just gives a smaller
        // block.
        if (got.value == 0) {
            break;
        }
        if (!writer.write(std::string_view(buffer.data(), got.value))) {
            fs.close(input);
            return writer.error();
        }
    }
    fs.close(input);
    if (!writer.commit()) {
        return writer.error();
    }
    return std::nullopt;
}

// False when either look-up fails, so a destination that doesn't exist yet is never the source. A
// symlink and its target count as one file. Inode 0 means the identity is unknown, and two
// unknowns must not match.
bool same_file(FileSystem& fs, const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto first = fs.stat(a.string());
    const auto second = fs.stat(b.string());
    return first.ok() && second.ok() && first.value.inode != 0 &&
           first.value.device == second.value.device && first.value.inode == second.value.inode;
}

std::optional<FileError> delete_file(FileSystem& fs, const std::filesystem::path& path) {
    if (auto removed = fs.unlink(path.string()); !removed.ok()) {
        return FileError{"delete", path.string(), removed.error};
    }
    return std::nullopt;
}

}  // namespace talvorn::platform
