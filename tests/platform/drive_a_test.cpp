// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drive_a.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

using testing::TempDir;
using testing::write_bytes;

// Table order matters here: RACE DAY stands before SPARE, so it is the one found when both are
// writable. The doubled backslash puts a literal \040 in the text, the octal escape by which a
// mount table writes a space inside a path. The tests below also index these entries by position,
// so a new line belongs at the end, and the size checks must follow it.
constexpr std::string_view kMounts =
    "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "/dev/sda1 / ext4 rw,relatime 0 0\n"
    "/dev/sdb1 /media/ann/OLD\\040STICK vfat ro,nosuid,nodev 0 0\n"
    "/dev/sdc1 /run/media/ann/RACE\\040DAY vfat rw,nosuid,nodev,uid=1000 0 0\n"
    "/dev/sdd1 /media/ann/SPARE vfat rw 0 0\n"
    "/dev/sde1 /media/bob/BOBS vfat rw 0 0\n";

TEST(ParseMounts, MountPointsWithEscapesAndReadOnlyFlag) {
    const auto mounts = parse_mounts(kMounts);
    ASSERT_EQ(mounts.size(), 6u);
    EXPECT_EQ(mounts[1].mount_point, "/");
    EXPECT_FALSE(mounts[1].read_only);
    EXPECT_EQ(mounts[2].mount_point, "/media/ann/OLD STICK");
    EXPECT_TRUE(mounts[2].read_only);
    EXPECT_EQ(mounts[3].mount_point, "/run/media/ann/RACE DAY");
    EXPECT_FALSE(mounts[3].read_only);
}

TEST(ParseMounts, ShortOrEmptyLinesAreSkipped) {
    // Two empty lines and a line of two words give no entry and do not stop the parse. The last
    // line has no newline and still counts; its \134 is the octal escape for a backslash.
    const auto mounts = parse_mounts("\n\nbroken line\n/dev/x /mnt/back\\134slash ext4 rw 0 0");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].mount_point, "/mnt/back\\slash");
}

TEST(LocateDriveA, Cases) {
    const auto mounts = parse_mounts(kMounts);
    struct Case {
        const char* name;
        DriveAEnvironment environment;
        std::set<std::string> writable;
        std::string expected;  // empty: no drive
    };
    // The read-only OLD STICK is in this set on purpose: it comes first in the table for ann, so
    // only its ro flag can make the search go on to RACE DAY.
    const std::set<std::string> all = {"/run/media/ann/RACE DAY", "/media/ann/SPARE",
                                       "/media/ann/OLD STICK", "/media/bob/BOBS"};
    // The environment holds the variable's value, then the user name. A variable that is set wins
    // without a look at the mounts or at whether it is writable, as the empty set in
    // VariableNeedNotExistYet shows. An empty one counts as unset, and the search falls back to
    // the user's mounts.
    const Case cases[] = {
        {"VariableWins", {"/srv/stick", "ann"}, all, "/srv/stick"},
        {"VariableNeedNotExistYet", {"/nowhere", std::nullopt}, {}, "/nowhere"},
        {"EmptyVariableIsUnset", {"", "ann"}, all, "/run/media/ann/RACE DAY"},
        {"FirstWritableMountOfTheUser", {std::nullopt, "ann"}, all, "/run/media/ann/RACE DAY"},
        {"NotWritableIsPassedOver",
         {std::nullopt, "ann"},
         {"/media/ann/SPARE"},
         "/media/ann/SPARE"},
        {"ReadOnlyMountIsPassedOver", {std::nullopt, "ann"}, {"/media/ann/OLD STICK"}, ""},
        {"OtherUsersSticksAreNotOurs", {std::nullopt, "carl"}, all, ""},
        {"NoUserNoDrive", {std::nullopt, std::nullopt}, all, ""},
        {"UserWithSlashIsNoUser", {std::nullopt, "ann/.."}, all, ""},
    };
    for (const auto& c : cases) {
        // The callback stands in for the real check of write access, so the cases touch no disk
        // and depend only on the table and the set.
        const DriveA drive = locate_drive_a(
            c.environment, mounts, [&](const std::string& d) { return c.writable.count(d) > 0; });
        EXPECT_EQ(drive.root.string(), c.expected) << c.name;
        EXPECT_EQ(drive.present(), !c.expected.empty()) << c.name;
    }
}

TEST(LocateDriveA, TheUsersMediaDirectoryItselfIsNoVolume) {
    const auto mounts = parse_mounts("tmpfs /media/ann tmpfs rw 0 0\n");
    // The callback accepts every path, so only the form of the mount point can rule this one out:
    // a volume has to lie below /media/ann, not be that directory.
    const DriveA drive =
        locate_drive_a({std::nullopt, "ann"}, mounts, [](const std::string&) { return true; });
    EXPECT_FALSE(drive.present());
}

TEST(ReadMounts, ReadsTheTableFromAFile) {
    TempDir dir;
    write_bytes(dir.path() / "mounts", kMounts);
    const auto mounts = read_mounts((dir.path() / "mounts").string());
    ASSERT_EQ(mounts.size(), 6u);
    EXPECT_EQ(mounts[4].mount_point, "/media/ann/SPARE");
    // A table that cannot be read gives an empty list, not an error, so the caller simply finds no
    // mounts.
    EXPECT_TRUE(read_mounts((dir.path() / "none").string()).empty());
}

// What every system has: the table this process sees, whatever it holds (a plain
// chroot's holds no "/", one without /proc mounted holds nothing).
TEST(ReadMounts, ReadsThisProcesssOwnTable) {
    std::ifstream in("/proc/self/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> expected;
    for (const auto& mount : parse_mounts(text.str())) {
        expected.push_back(mount.mount_point);
    }
    std::vector<std::string> read;
    for (const auto& mount : read_mounts()) {
        read.push_back(mount.mount_point);
    }
    EXPECT_EQ(read, expected);
}

TEST(LocateDriveA, RealEnvironmentVariableIsHonoured) {
    TempDir dir;
    PosixFileSystem fs;
    const char* old = std::getenv("TALVORN_DRIVE_A");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TALVORN_DRIVE_A", dir.path().c_str(), 1);
    const DriveA drive = locate_drive_a(fs);
    // The environment belongs to the whole process, so it is put back for the tests that follow. A
    // variable that was unset is removed again, not set to an empty string.
    if (saved) {
        ::setenv("TALVORN_DRIVE_A", saved->c_str(), 1);
    } else {
        ::unsetenv("TALVORN_DRIVE_A");
    }
    EXPECT_EQ(drive.root, dir.path());
}

}  // namespace
}  // namespace talvorn::platform
