// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/file_error.hpp"
#include "platform/file_system.hpp"

namespace talvorn::platform {

struct FileDetails {
    int status = 0;          // 0 when the file exists, else the errno of the look-up
    std::uint64_t size = 0;  // bytes; stays 0 when the file does not exist
    bool exists() const { return status == 0; }
};

// Whether a file exists, and its size.
FileDetails check_file_exist(FileSystem& fs, const std::filesystem::path& path);

// Copies a regular file. The destination is replaced whole or not at all: a
// failed copy leaves it as it was. nullopt on success.
std::optional<FileError> copy_file(FileSystem& fs, const std::filesystem::path& source,
                                   const std::filesystem::path& destination);

// Whether two names lead to one existing file (the same device and inode), as a
// copy whose destination is its own source would find out too late.
bool same_file(FileSystem& fs, const std::filesystem::path& a, const std::filesystem::path& b);

// Removes a file (a symlink itself, not what it points to). nullopt on success.
std::optional<FileError> delete_file(FileSystem& fs, const std::filesystem::path& path);

}  // namespace talvorn::platform
