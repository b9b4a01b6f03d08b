// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace talvorn::platform {

// Drive A: is a directory: the one TALVORN_DRIVE_A names, else the first
// writable volume mounted under /media/$USER or /run/media/$USER (a USB stick).
struct DriveA {
    std::filesystem::path root;  // empty when there is no drive
    bool present() const { return !root.empty(); }
};

// What the locator reads from the environment.
struct DriveAEnvironment {
    std::optional<std::string> drive_a;  // TALVORN_DRIVE_A
    std::optional<std::string> user;     // USER (or LOGNAME)
};

struct MountEntry {
    std::string mount_point;
    bool read_only = false;
};

// The mount table in the form of /proc/self/mounts (octal escapes undone),
// read with getmntent(3).
std::vector<MountEntry> parse_mounts(std::string_view text);

// Whether this process may make files in a directory.
using WritableCheck = std::function<bool(const std::string& directory)>;

DriveA locate_drive_a(const DriveAEnvironment& environment, const std::vector<MountEntry>& mounts,
                      const WritableCheck& is_writable);

// The real inputs: this process's environment and /proc/self/mounts.
DriveAEnvironment process_drive_a_environment();
// The table of a file; none when it cannot be read.
std::vector<MountEntry> read_mounts(const std::string& mounts_path = "/proc/self/mounts");
DriveA locate_drive_a(FileSystem& fs);

}  // namespace talvorn::platform
