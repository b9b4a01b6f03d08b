// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorn::platform {

// One mounted volume, as far as drive A: cares.
struct MountEntry {
    std::string mount_point;
    bool read_only = false;
};

// The mount table in the form of /proc/self/mounts (octal escapes undone),
// read with getmntent(3).
std::vector<MountEntry> parse_mounts(std::string_view text);

// The table of a file; none when it cannot be read.
std::vector<MountEntry> read_mounts(const std::string& mounts_path = "/proc/self/mounts");

}  // namespace talvorn::platform
