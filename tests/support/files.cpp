// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/files.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace talvorn::testing {

// Reads and writes whole files as raw bytes and lists the names in a directory, throwing when a
// file cannot be read or written.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Covers a failed open as well, since writing to an unopened stream also sets its error state.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::set<std::string> directory_names(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // Subdirectories are listed by name but not entered.
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace talvorn::testing
