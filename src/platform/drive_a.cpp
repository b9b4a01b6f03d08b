// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drive_a.hpp"

#include <mntent.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace talvorn::platform {

namespace {

// Reads a table in the form of /proc/self/mounts or /etc/fstab with the C
// library's reader, which undoes the octal escapes (\040 for a space).
std::vector<MountEntry> mounts_from(std::FILE* table) {
    std::vector<MountEntry> mounts;
    if (table == nullptr) {
        return mounts;
    }
    mntent entry{};
    std::array<char, 4096> buffer{};
    while (::getmntent_r(table, &entry, buffer.data(), static_cast<int>(buffer.size())) !=
           nullptr) {
        // A line cut short names no file system type: it is no mount.
        if (entry.mnt_type == nullptr || *entry.mnt_type == '\0') {
            continue;
        }
        mounts.push_back({entry.mnt_dir, ::hasmntopt(&entry, "ro") != nullptr});
    }
    ::endmntent(table);
    return mounts;
}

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

std::vector<MountEntry> parse_mounts(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // fmemopen reads the text in place; it is never written through.
    return mounts_from(::fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
}

DriveA locate_drive_a(const DriveAEnvironment& environment, const std::vector<MountEntry>& mounts,
                      const WritableCheck& is_writable) {
    if (environment.drive_a && !environment.drive_a->empty()) {
        return {*environment.drive_a};
    }
    if (!environment.user || environment.user->empty() ||
        environment.user->find('/') != std::string::npos) {
        return {};
    }
    const std::array<std::string, 2> parents = {"/media/" + *environment.user + "/",
                                                "/run/media/" + *environment.user + "/"};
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
    if (!environment.user || environment.user->empty()) {
        environment.user = variable("LOGNAME");
    }
    return environment;
}

std::vector<MountEntry> read_mounts(const std::string& mounts_path) {
    return mounts_from(::setmntent(mounts_path.c_str(), "re"));
}

DriveA locate_drive_a(FileSystem& fs) {
    return locate_drive_a(
        process_drive_a_environment(), read_mounts(),
        [&fs](const std::string& directory) { return fs.is_writable_directory(directory); });
}

}  // namespace talvorn::platform
