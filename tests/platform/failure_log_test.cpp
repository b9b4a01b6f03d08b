// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/failure_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "support/files.hpp"
#include "support/in_time_zone.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

namespace fs = std::filesystem;
using testing::InTimeZone;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// 2026-12-18 12:00:00 UTC.
constexpr std::int64_t kNoonUtcMs = 1'797'595'200'000;

TEST(FailureLine, LocalTimeWithItsOffsetThenOperationFileAndReason) {
    // The record joins the caller's word and the failed operation into "save: rename", and turns
    // the error number into the system's message for it.
    const FailureRecord record =
        failure_record("save", FileError{"rename", "/race/TALVORN.TXT", ENOSPC});
    struct Case {
        const char* zone;
        const char* stamp;
    };
    // POSIX zone strings count hours west of UTC as positive, so their sign is the reverse of the
    // printed offset: "-1:30" lies east and turns 12:00 into 13:30+01:30, while "5" lies west and
    // gives 07:00-05:00.
    const Case cases[] = {
        {"UTC0", "2026-12-18T12:00:00+00:00"},
        {"<+0130>-1:30", "2026-12-18T13:30:00+01:30"},
        {"<-05>5", "2026-12-18T07:00:00-05:00"},
    };
    for (const Case& c : cases) {
        InTimeZone zone(c.zone);
        EXPECT_EQ(
            failure_line(kNoonUtcMs, record),
            std::string(c.stamp) + "\tsave: rename\t/race/TALVORN.TXT\tNo space left on device\n")
            << c.zone;
    }
}

TEST(FailureLine, ControlCharactersCannotSplitTheLine) {
    InTimeZone zone("UTC0");
    // A tab parts the fields and a newline ends the record, so either one inside a path would
    // forge a field or a line. Each control character becomes one question mark, and the
    // separators stay the only tabs.
    const FailureRecord record{"save: write", "/race/A\tB\nC.TXT", "bad\rreason"};
    EXPECT_EQ(failure_line(kNoonUtcMs, record),
              "2026-12-18T12:00:00+00:00\tsave: write\t/race/A?B?C.TXT\tbad?reason\n");
}

TEST(FailureLog, AppendsLinesInAPrivateFolderAndFile) {
    TempDir dir;
    // Neither "state" nor "talvorn" exists yet, so the first append has to make both folders as
    // well as the file.
    const fs::path log = dir.path() / "state" / "talvorn" / "talvorn.log";
    ASSERT_TRUE(append_failure(log, kNoonUtcMs, {"save: write", "/a", "reason one"}));
    ASSERT_TRUE(append_failure(log, kNoonUtcMs, {"print: submit", "desk", "reason two"}));
    const std::string text = read_bytes(log);
    EXPECT_NE(text.find("\tsave: write\t/a\treason one\n"), std::string::npos);
    EXPECT_NE(text.find("\tprint: submit\tdesk\treason two\n"), std::string::npos);
    EXPECT_LT(text.find("reason one"), text.find("reason two"));

    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone. The folder below also needs the execute bit to be entered, hence 0700.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(log.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(FailureLog, RotatesAtTheLimitKeepingOneOldLog) {
    TempDir dir;
    const fs::path log = dir.path() / "talvorn.log";
    const fs::path old = dir.path() / "talvorn.log.1";
    const FailureRecord record{"save: write", "/race/TALVORN.TXT", "No space left on device"};
    // Time and record are the same in every append, so all lines have this length and the sizes
    // below can be counted in whole lines.
    const std::size_t line = failure_line(kNoonUtcMs, record).size();
    const std::uintmax_t limit = 3 * line;  // three lines fit, the fourth rotates

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(append_failure(log, kNoonUtcMs, record, limit));
    }
    // A log exactly at the limit is still within it; nothing has rotated yet.
    EXPECT_EQ(fs::file_size(log), 3 * line);
    EXPECT_FALSE(fs::exists(old));

    // A fourth line would make 4 * line, over the limit, so the full log moves to the .1 name
    // first and the new log starts with this line alone.
    ASSERT_TRUE(append_failure(log, kNoonUtcMs, record, limit));
    EXPECT_EQ(fs::file_size(old), 3 * line);
    EXPECT_EQ(fs::file_size(log), line);

    // The next rotation replaces the old log: never more than two files.
    for (int i = 0; i < 3; ++i) {
        // The log holds one line here: two passes fill it to three, and the third pass rotates
        // again, which leaves the same sizes as before.
        ASSERT_TRUE(append_failure(log, kNoonUtcMs, record, limit));
    }
    EXPECT_EQ(fs::file_size(old), 3 * line);
    EXPECT_EQ(fs::file_size(log), line);
    EXPECT_FALSE(fs::exists(dir.path() / "talvorn.log.2"));
}

TEST(FailureLog, WritesOnlyToARegularFile) {
    TempDir dir;
    // A symbolic link planted under the log's name is not followed.
    const fs::path target = dir.path() / "elsewhere";
    write_bytes(target, "kept\n");
    const fs::path link = dir.path() / "talvorn.log";
    fs::create_symlink(target, link);
    // The append reports failure, and the target's unchanged bytes show that nothing was written
    // through the link.
    EXPECT_FALSE(append_failure(link, kNoonUtcMs, {"save: write", "/a", "r"}));
    EXPECT_EQ(read_bytes(target), "kept\n");

    // A FIFO with no reader neither blocks the program nor takes the line.
    const fs::path fifo = dir.path() / "fifo.log";
    // Opening a FIFO for writing normally waits until a reader appears, so an append that did a
    // plain open would hang the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(append_failure(fifo, kNoonUtcMs, {"save: write", "/a", "r"}));

    // No place for it at all: nothing is written and nothing fails loudly.
    EXPECT_FALSE(append_failure({}, kNoonUtcMs, {"save: write", "/a", "r"}));
}

}  // namespace
}  // namespace talvorn::platform
