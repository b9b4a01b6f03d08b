// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/record_file.hpp"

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
using RecordFileTest = testing::FileFolderTest;

TEST_F(RecordFileTest, RecordsAreStoredAtTheirFixedLength) {
    const auto path = dir.path() / "QEL145N.DAT";
    RecordFile file(fs, 6);
    ASSERT_TRUE(file.open_output(path).ok());
    EXPECT_TRUE(file.write("ab").ok());
    EXPECT_TRUE(file.write("exactly").ok());
    EXPECT_TRUE(file.write("").ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path), "ab    exactl      ");
}

TEST_F(RecordFileTest, ReadsBackInOrderThenEndOfFileEveryTime) {
    const auto path = dir.path() / "QEL145N.DAT";
    RecordFile file(fs, 4);
    ASSERT_TRUE(file.open_output(path).ok());
    for (const char* record : {"one", "two", "tri"}) {
        ASSERT_TRUE(file.write(record).ok());
    }
    ASSERT_TRUE(file.close().ok());

    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(file.open_input(path).ok());
        std::string record;
        for (const char* expected : {"one ", "two ", "tri "}) {
            ASSERT_TRUE(file.read_next(record).ok());
            EXPECT_EQ(record, expected);
        }
        EXPECT_EQ(file.read_next(record), file_status::kEndOfFile);
        EXPECT_EQ(file.read_next(record).first(), '1');
        ASSERT_TRUE(file.close().ok());
    }
}

TEST_F(RecordFileTest, APieceAfterTheLastWholeRecordReadsAsTheEnd) {
    const auto path = dir.path() / "S.DAT";
    write_bytes(path, "abcdefgh12");
    RecordFile file(fs, 4);
    ASSERT_TRUE(file.open_input(path).ok());
    std::string record;
    EXPECT_TRUE(file.read_next(record).ok());
    EXPECT_TRUE(file.read_next(record).ok());
    EXPECT_EQ(record, "efgh");
    EXPECT_EQ(file.read_next(record), file_status::kEndOfFile);
}

TEST_F(RecordFileTest, ShortReadsAreJoinedIntoOneRecord) {
    faulty_fs.add_fault(short_call(FsCall::Read, 0, 3));
    const auto path = dir.path() / "S.DAT";
    write_bytes(path, "0123456789");
    RecordFile file(faulty_fs, 10);
    ASSERT_TRUE(file.open_input(path).ok());
    std::string record;
    ASSERT_TRUE(file.read_next(record).ok());
    EXPECT_EQ(record, "0123456789");
}

TEST_F(RecordFileTest, OpenAndReadFailures) {
    RecordFile file(faulty_fs, 4);
    EXPECT_EQ(file.open_input(dir.path() / "none.dat"), file_status::kFileMissing);
    std::string record;
    EXPECT_EQ(file.read_next(record), file_status::kNotOpen);

    write_bytes(dir.path() / "s.dat", "abcd");
    faulty_fs.add_fault(fail_call(FsCall::Read, 1, EIO));
    ASSERT_TRUE(file.open_input(dir.path() / "s.dat").ok());
    EXPECT_EQ(file.read_next(record), file_status::kIoError);
    EXPECT_EQ(file.open_output(dir.path() / "t.dat"), file_status::kAlreadyOpen);
}

TEST_F(RecordFileTest, FailedWriteKeepsTheEarlierSpool) {
    faulty_fs.add_fault(fail_call(FsCall::Write, 2, ENOSPC));
    const auto path = dir.path() / "QEL145N.DAT";
    write_bytes(path, "OLD1OLD2");
    RecordFile file(faulty_fs, 4);
    ASSERT_TRUE(file.open_output(path).ok());
    EXPECT_TRUE(file.write("new1").ok());
    EXPECT_EQ(file.write("new2"), file_status::kOutOfSpace);
    EXPECT_EQ(file.close(), file_status::kOutOfSpace);
    EXPECT_EQ(read_bytes(path), "OLD1OLD2");
    EXPECT_EQ(directory_names(dir.path()), std::set<std::string>{"QEL145N.DAT"});
}

}  // namespace
}  // namespace talvorn::platform
