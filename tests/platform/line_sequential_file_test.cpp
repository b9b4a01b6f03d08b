// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line_sequential_file.hpp"

#include <gtest/gtest.h>

#include "support/file_folder.hpp"

namespace talvorn::platform {
namespace {

using testing::directory_names;
using testing::fail_call;
using testing::FsCall;
using testing::read_bytes;
using testing::short_call;
using testing::write_bytes;
using LineSequentialFileTest = testing::FileFolderTest;
using WriteLineSequentialFile = testing::FileFolderTest;

// Checks how records turn into lines ending in CR LF, and when a newly written file takes the
// place of the old one. The conversion is tested alone first, then through LineSequentialFile,
// whose order of calls is open_output, write for each record and close, and last through
// write_line_sequential_file, which does the whole job in one call. Output is built in a temporary
// file, so after a planted failure the tests look for the old contents, or for no file, at the
// path.
TEST(LineSequentialRecord, TrailingBlanksDroppedAndCrLfAdded) {
    struct Case {
        std::string_view record;
        std::string_view stored;
    };
    // Blanks go from the end and nowhere else, and a tab does not count as one. A record with
    // nothing left still gives a line, made of CR LF alone.
    const Case cases[] = {
        {"0027     12 04.5", "0027     12 04.5\r\n"},
        {"RESULTS    ", "RESULTS\r\n"},
        {"  inner  blanks kept  ", "  inner  blanks kept\r\n"},
        {"", "\r\n"},
        {"          ", "\r\n"},
        {"tab\t", "tab\t\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line_sequential_record(c.record), c.stored) << '"' << c.record << '"';
    }
}

TEST_F(LineSequentialFileTest, WritesOneLinePerRecord) {
    const auto path = dir.path() / "GEREPORT.TXT";
    LineSequentialFile file(fs);
    ASSERT_TRUE(file.open_output(path).ok());
    EXPECT_TRUE(file.write("first   ").ok());
    EXPECT_TRUE(file.write(std::string(136, ' ')).ok());
    EXPECT_TRUE(file.write("third").ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path), "first\r\n\r\nthird\r\n");
}

TEST_F(LineSequentialFileTest, AFileWithNoRecordsIsEmpty) {
    const auto path = dir.path() / "EMPTY.TXT";
    write_bytes(path, "old");
    LineSequentialFile file(fs);
    ASSERT_TRUE(file.open_output(path).ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path), "");
}

TEST_F(LineSequentialFileTest, StatusesOutsideAnOpenFile) {
    LineSequentialFile file(fs);
    EXPECT_EQ(file.write("x"), file_status::kNotOpen);
    EXPECT_EQ(file.close(), file_status::kNotOpen);
    ASSERT_TRUE(file.open_output(dir.path() / "A.TXT").ok());
    EXPECT_EQ(file.open_output(dir.path() / "B.TXT"), file_status::kAlreadyOpen);
}

TEST_F(LineSequentialFileTest, FailedWriteGivesItsStatusAndKeepsTheOldFile) {
    struct Case {
        int error;
        std::string_view status;
    };
    const Case cases[] = {{ENOSPC, "34"}, {EDQUOT, "34"}, {EIO, "30"}, {EROFS, "37"}};
    for (const auto& c : cases) {
        testing::FileFolder folder;
        folder.faulty_fs.add_fault(fail_call(FsCall::Write, 2, c.error));
        const auto path = folder.dir.path() / "JUNK.TXT";
        write_bytes(path, "old\r\n");
        LineSequentialFile file(folder.faulty_fs);
        ASSERT_TRUE(file.open_output(path).ok());
        EXPECT_TRUE(file.write("one").ok());
        const FileStatus failed = file.write("two");
        EXPECT_EQ(failed, c.status) << c.error;
        EXPECT_EQ(failed.error_number(), c.error);
        EXPECT_FALSE(file.close().ok());
        EXPECT_EQ(read_bytes(path), "old\r\n");
        EXPECT_EQ(directory_names(folder.dir.path()), std::set<std::string>{"JUNK.TXT"});
    }
}

TEST_F(LineSequentialFileTest, OpenFailures) {
    faulty_fs.add_fault(fail_call(FsCall::CreateTemp, 1, EACCES));
    LineSequentialFile file(faulty_fs);
    EXPECT_EQ(file.open_output(dir.path() / "R.TXT"), file_status::kNoPermission);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.open_output(dir.path() / "missing" / "R.TXT"), file_status::kIoError);
}

TEST_F(LineSequentialFileTest, FailedCloseIsReported) {
    faulty_fs.add_fault(fail_call(FsCall::Close, 1, EIO));
    const auto path = dir.path() / "R.TXT";
    LineSequentialFile file(faulty_fs);
    ASSERT_TRUE(file.open_output(path).ok());
    ASSERT_TRUE(file.write("line").ok());
    EXPECT_EQ(file.close(), file_status::kIoError);
    ASSERT_TRUE(file.error().has_value());
    EXPECT_EQ(file.error()->operation, "close");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(WriteLineSequentialFile, WholeFileInOneGo) {
    const auto path = dir.path() / "TALVORN.TXT";
    const std::vector<std::string> records = {"0027     12 04.5", "0000     13 00.2  ", ""};
    EXPECT_EQ(write_line_sequential_file(faulty_fs, path, records), std::nullopt);
    EXPECT_EQ(read_bytes(path), "0027     12 04.5\r\n0000     13 00.2\r\n\r\n");
    EXPECT_EQ(faulty_fs.calls(FsCall::Write), 1);
    EXPECT_EQ(faulty_fs.calls(FsCall::Sync), 1);
}

TEST_F(WriteLineSequentialFile, FailureKeepsTheOldFile) {
    faulty_fs.add_fault(short_call(FsCall::Write, 1, 5));
    faulty_fs.add_fault(fail_call(FsCall::Write, 2, ENOSPC));
    const auto path = dir.path() / "TALVORN.TXT";
    write_bytes(path, "old\r\n");
    const auto error = write_line_sequential_file(faulty_fs, path, {"one", "two"});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->error_number, ENOSPC);
    EXPECT_EQ(read_bytes(path), "old\r\n");
    EXPECT_EQ(directory_names(dir.path()), std::set<std::string>{"TALVORN.TXT"});
}

}  // namespace
}  // namespace talvorn::platform
