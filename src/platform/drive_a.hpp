// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/mount_table.hpp"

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

// Whether this process may make files in a directory.
using WritableCheck = std::function<bool(const std::string& directory)>;

DriveA locate_drive_a(const DriveAEnvironment& environment, const std::vector<MountEntry>& mounts,
                      const WritableCheck& is_writable);

// The real inputs: this process's environment and /proc/self/mounts.
DriveAEnvironment process_drive_a_environment();
DriveA locate_drive_a(FileSystem& fs);

}  // namespace talvorn::platform
