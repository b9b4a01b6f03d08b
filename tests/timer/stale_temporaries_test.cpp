// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/stale_temporaries.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/file_system.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::timer {
namespace {

using testing::directory_names;
using testing::TempDir;
using testing::write_bytes;

// The temporaries of what the timer writes in the race folder go; anything
// that only looks like one, and everything else, stays.
TEST(StaleTemporaries, OnlyThoseOfTheFilesTheTimerWritesGo) {
    TempDir temp;
    const std::set<std::string> stale = {
        ".RACE1.TXT.Ab3xZ9", ".TEMPTV.TXT.000000", ".GEREPORT.TXT.qwerty",
        ".JUNK.TXT.ABCDEF",  ".WEB.TXT.a1b2c3",    ".QEL145N.DAT.zzzzzz",
    };
    const std::set<std::string> kept = {
        "RACE1.TXT",         ".RACE1.TXT.bak", ".RACE1.TXT.Ab3xZ9~", ".TALVORN.TXT.Ab3xZ9",
        ".TVCTL.DAT.Ab3xZ9", "notes.txt",      ".RACE1.TXT.Ab3-Z9",  "GEREPORT.TXT",
    };
    for (const auto& name : stale) {
        write_bytes(temp.path() / name, std::string(1 << 20, '\0'));
    }
    for (const auto& name : kept) {
        write_bytes(temp.path() / name, "keep\r\n");
    }
    // A link under a temporary's name goes by its name; its target stays.
    write_bytes(temp.path() / "target", "someone's\n");
    std::filesystem::create_symlink(temp.path() / "target", temp.path() / ".TEMPTV.TXT.linked");
    std::filesystem::create_directory(temp.path() / ".JUNK.TXT.folder");

    platform::PosixFileSystem files;
    remove_stale_temporaries(files, temp.path(), "RACE1.TXT      ");

    std::set<std::string> expected = kept;
    expected.insert({"target", ".JUNK.TXT.folder"});
    EXPECT_EQ(directory_names(temp.path()), expected);
}

}  // namespace
}  // namespace talvorn::timer
