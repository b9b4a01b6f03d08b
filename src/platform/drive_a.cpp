// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drive_a.hpp"

#include <array>
#include <cstdlib>

namespace talvorn::platform {

namespace {

// Picks the directory that serves as drive A:. A non-empty override from the environment wins at
// once, unchecked; otherwise the mount table is scanned for a writable volume below the user's
// media folders. The outcome is an empty DriveA when nothing fits. The one-argument overload
// gathers the real inputs and passes them to the three-argument one, which itself reads no global
// state.
bool is_below(const std::string& mount_point, const std::string& parent) {
    return mount_point.size() > parent.size() && mount_point.compare(0, parent.size(), parent) == 0;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

DriveA locate_drive_a(const DriveAEnvironment& environment, const std::vector<MountEntry>& mounts,
                      const WritableCheck& is_writable) {
    if (environment.drive_a && !environment.drive_a->empty()) {
        return {*environment.drive_a};
    }
    // The name becomes one path component below, so a slash in it would point the search at
    // another folder.
    if (!environment.user || environment.user->empty() ||
        environment.user->find('/') != std::string::npos) {
        return {};
    }
    // The closing slash keeps user "ann" from matching "/media/anna/STICK".
    const std::array<std::string, 2> parents = {"/media/" + *environment.user + "/",
                                                "/run/media/" + *environment.user + "/"};
    // Mount table order decides: the first match under either parent wins, so /media has no
    // priority over /run/media.
    for (const auto& mount : mounts) {
        if (mount.read_only) {
            continue;
        }
        for (const auto& parent : parents) {
            if (is_below(mount.mount_point, parent) && is_writable(mount.mount_point)) {
                return {mount.mount_point};
            }
        }
    }
    return {};
}

DriveAEnvironment process_drive_a_environment() {
    DriveAEnvironment environment;
    environment.drive_a = variable("TALVORN_DRIVE_A");
    environment.user = variable("USER");
    // An empty USER counts as unset here.
    if (!environment.user || environment.user->empty()) {
        environment.user = variable("LOGNAME");
    }
    return environment;
}

DriveA locate_drive_a(FileSystem& fs) {
    return locate_drive_a(
        process_drive_a_environment(), read_mounts(),
        [&fs](const std::string& directory) { return fs.is_writable_directory(directory); });
}

}  // namespace talvorn::platform
