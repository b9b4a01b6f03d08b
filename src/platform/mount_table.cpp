// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mount_table.hpp"

#include <mntent.h>

#include <array>
#include <cstdio>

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

}  // namespace

std::vector<MountEntry> parse_mounts(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // fmemopen reads the text in place; it is never written through.
    return mounts_from(::fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
}

std::vector<MountEntry> read_mounts(const std::string& mounts_path) {
    return mounts_from(::setmntent(mounts_path.c_str(), "re"));
}

}  // namespace talvorn::platform
