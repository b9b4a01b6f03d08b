// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_watcher.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

using testing::TempDir;
using testing::write_bytes;

TEST(FileWatcher, SeesTheFileReplacedByRename) {
    TempDir dir;
    const auto file = dir.path() / "RACE.TXT";
    write_bytes(file, "old");
    FileWatcher watcher;
    // The watch has to be in place before the change. The test has one thread and changes the file
    // before it calls wait(), so the event must be kept from start() on, or wait() would never
    // return.
    ASSERT_TRUE(watcher.start(file));
    write_bytes(dir.path() / "NEW.TXT", "new");
    std::filesystem::rename(dir.path() / "NEW.TXT", file);
    EXPECT_EQ(watcher.wait(), FileWatcher::Event::Replaced);
}

TEST(FileWatcher, SeesTheFileWrittenInPlaceOnceClosed) {
    TempDir dir;
    const auto file = dir.path() / "RACE.TXT";
    FileWatcher watcher;
    // The file does not exist yet: only its directory has to be there for start() to succeed.
    ASSERT_TRUE(watcher.start(file));
    write_bytes(file, "written in place");
    EXPECT_EQ(watcher.wait(), FileWatcher::Event::Replaced);
}

TEST(FileWatcher, StopSignalsEndTheWaitInsteadOfTheProgram) {
    // Each signal gets its own watcher, so the second pass does not depend on a watcher that was
    // already stopped.
    for (int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        FileWatcher watcher;
        ASSERT_TRUE(watcher.start(dir.path() / "RACE.TXT"));
        // Blocked from start() on: it waits for wait() rather than ending the test.
        raise(signal);
        EXPECT_EQ(watcher.wait(), FileWatcher::Event::Stopped) << signal;
    }
}

TEST(FileWatcher, FailsWhenTheDirectoryGoes) {
    TempDir dir;
    const auto sub = dir.path() / "race";
    std::filesystem::create_directory(sub);
    FileWatcher watcher;
    ASSERT_TRUE(watcher.start(sub / "RACE.TXT"));
    // The directory is empty, so this plain remove succeeds. No later event could come from it,
    // and the wait must end with an error, not go on for ever.
    std::filesystem::remove(sub);
    EXPECT_EQ(watcher.wait(), FileWatcher::Event::Failed);
    ASSERT_TRUE(watcher.error().has_value());
}

TEST(FileWatcher, ADirectoryThatIsNotThereCannotBeWatched) {
    TempDir dir;
    FileWatcher watcher;
    // Unlike a missing file, a missing directory already fails in start(), and error() is filled
    // without a call to wait().
    EXPECT_FALSE(watcher.start(dir.path() / "missing" / "RACE.TXT"));
    ASSERT_TRUE(watcher.error().has_value());
    EXPECT_EQ(watcher.error()->operation, "watch");
}

}  // namespace
}  // namespace talvorn::platform
