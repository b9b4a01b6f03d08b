// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace talvorn::platform {

// A small file that holds a secret (a password): it is read only when it is a
// regular file (no link followed, no FIFO waited on), owned by this user and
// open to no one else; otherwise `problem` names the file and the fix.
struct PrivateFileRead {
    std::optional<std::string> text;
    std::string problem;
};

inline constexpr std::size_t kPrivateFileLimit = 4096;

PrivateFileRead read_private_file(const std::string& path);

}  // namespace talvorn::platform
