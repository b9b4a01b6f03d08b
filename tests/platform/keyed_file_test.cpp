// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keyed_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

using testing::fail_call;
using testing::FaultInjectingFileSystem;
using testing::FsCall;
using testing::read_bytes;
using testing::short_call;
using testing::TempDir;
using testing::write_bytes;

// A 64-byte record: the key, then `fill` repeated.
std::string record_text(std::string_view key, char fill) {
    // The fill starts right after the key, with no blank between them, so a key shorter than two
    // characters takes fill as its second byte. A key longer than 64 bytes would be cut.
    std::string text(key);
    text.resize(KeyedFile::kRecordLength, fill);
    return text;
}

// Blanks go in first because the copy may end early: a text of 2 bytes leaves 62 blanks, and one
// longer than the record is cut to fit.
KeyedFile::Record record_of(std::string_view text) {
    KeyedFile::Record record;
    record.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), record.size()), record.begin());
    return record;
}

std::string text_of(const KeyedFile::Record& record) {
    return std::string(record.data(), record.size());
}

// Each test gets its own directory and its own count of file system calls. path() just names the
// file; a test creates it with write_bytes, which does not go through fs_ and so uses up no
// planted fault.
class KeyedFileTest : public ::testing::Test {
  protected:
    std::filesystem::path path() const { return dir_.path() / "TVCTL.DAT"; }
    TempDir dir_;
    FaultInjectingFileSystem fs_;
};

TEST_F(KeyedFileTest, OpenStatuses) {
    KeyedFile file(fs_);
    EXPECT_EQ(file.open_io(path()), file_status::kFileMissing);

    write_bytes(path(), record_text("I1", 'a'));
    // The fault is spent on one open. The next open of the same path succeeds, which also shows
    // that a failed open leaves the object closed and ready to try again.
    fs_.add_fault(fail_call(FsCall::OpenReadWrite, 1, EACCES));
    EXPECT_EQ(file.open_io(path()), file_status::kNoPermission);
    ASSERT_TRUE(file.error().has_value());
    EXPECT_EQ(file.error()->error_number, EACCES);

    EXPECT_TRUE(file.open_io(path()).ok());
    // The refused second open must not disturb the file already held: the close after it still
    // succeeds.
    EXPECT_EQ(file.open_io(path()), file_status::kAlreadyOpen);
    EXPECT_TRUE(file.close().ok());
    EXPECT_EQ(file.close(), file_status::kNotOpen);
}

TEST_F(KeyedFileTest, ADirectoryIsNotAKeyedFile) {
    std::filesystem::create_directory(path());
    KeyedFile file(fs_);
    // Just the class of the status, its first character, is fixed here, so the exact code within
    // class 3 may change.
    EXPECT_EQ(file.open_io(path()).first(), '3');
}

TEST_F(KeyedFileTest, ReadsByKeyAnywhereInTheFile) {
    write_bytes(path(), record_text("A1", 'a') + record_text("I1", 'i') + record_text("Z9", 'z'));
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    KeyedFile::Record record{};
    ASSERT_TRUE(file.read("I1", record).ok());
    EXPECT_EQ(text_of(record), record_text("I1", 'i'));
    ASSERT_TRUE(file.read("Z9", record).ok());
    EXPECT_EQ(text_of(record), record_text("Z9", 'z'));
    // A missing key is an answer of its own class, '2', which callers can tell from a failed read
    // without knowing the full code.
    EXPECT_EQ(file.read("Q2", record), file_status::kNoRecord);
    EXPECT_EQ(file.read("Q2", record).first(), '2');
}

TEST_F(KeyedFileTest, FindsARecordPastTheFirstChunkOfTheScan) {
    std::string contents;
    // The 200 records put 200 * 64 = 12,800 bytes ahead of the wanted one. Their keys run X0 to X9
    // over and over (i = 137 gives X7), so none can match I1.
    for (int i = 0; i < 200; ++i) {
        // The closing zero is needed: the array turns into a string_view by a search for its end.
        const char key[] = {'X', static_cast<char>('0' + i % 10), '\0'};
        contents += record_text(key, '.');
    }
    contents += record_text("I1", 'i');
    write_bytes(path(), contents);
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    KeyedFile::Record record{};
    ASSERT_TRUE(file.read("I1", record).ok());
    EXPECT_EQ(text_of(record), record_text("I1", 'i'));
}

TEST_F(KeyedFileTest, WriteAppendsAndRefusesADuplicateKey) {
    write_bytes(path(), record_text("A1", 'a'));
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    EXPECT_TRUE(file.write(record_of(record_text("I1", 'i'))).ok());
    // The refused record is filled with 'b', so the bytes compared below would show it whether it
    // had been appended or had replaced the first one.
    EXPECT_EQ(file.write(record_of(record_text("A1", 'b'))), file_status::kDuplicateKey);
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path()), record_text("A1", 'a') + record_text("I1", 'i'));
}

// Zero bytes are a whole number of records, namely none, so the first append is allowed and starts
// the file.
TEST_F(KeyedFileTest, WriteToAnEmptyFile) {
    write_bytes(path(), "");
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    EXPECT_TRUE(file.write(record_of(record_text("I1", 'i'))).ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path()), record_text("I1", 'i'));
}

TEST_F(KeyedFileTest, RewriteReplacesTheRecordLastReadInPlace) {
    write_bytes(path(), record_text("A1", 'a') + record_text("I1", 'i') + record_text("B2", 'b'));
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    KeyedFile::Record record{};
    // A rewrite takes its position from the last record read, so before a read there is nothing to
    // replace.
    EXPECT_EQ(file.rewrite(record), file_status::kNoRecordRead);
    ASSERT_TRUE(file.read("I1", record).ok());
    // The key must be that of the record just read, I1. B2 is refused even though the file holds
    // such a record, since writing it here would leave two.
    EXPECT_EQ(file.rewrite(record_of(record_text("B2", 'x'))), file_status::kKeyChanged);
    // The refused rewrite did not use up the read: this one works without reading I1 again.
    EXPECT_TRUE(file.rewrite(record_of(record_text("I1", 'n'))).ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path()),
              record_text("A1", 'a') + record_text("I1", 'n') + record_text("B2", 'b'));
    // At least one sync must have happened by the close; the exact number is left open.
    EXPECT_GE(fs_.calls(FsCall::Sync), 1);
}

TEST_F(KeyedFileTest, DuplicateKeysInTheFileTheFirstWins) {
    write_bytes(path(), record_text("I1", '1') + record_text("I1", '2'));
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    KeyedFile::Record record{};
    ASSERT_TRUE(file.read("I1", record).ok());
    EXPECT_EQ(text_of(record), record_text("I1", '1'));
    // The rewrite lands on the record the read found, the first I1, and the second keeps its '2'
    // fill.
    ASSERT_TRUE(file.rewrite(record_of(record_text("I1", 'n'))).ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path()), record_text("I1", 'n') + record_text("I1", '2'));
}

TEST_F(KeyedFileTest, BrokenTailIsReadUpToTheLastWholeRecordAndNeverExtended) {
    // The tail begins with the key looked up below, so a scan that matched on a partial record
    // would find it and fail the test. The file is 64 + 22 = 86 bytes long.
    const std::string tail = "I1 a piece of a record";
    const std::string contents = record_text("A1", 'a') + tail;
    write_bytes(path(), contents);
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    KeyedFile::Record record{};
    EXPECT_EQ(file.read("I1", record), file_status::kNoRecord);
    // Appending at byte 86 would put the new record off the 64-byte grid, where a scan by whole
    // records could not find it, so the write is refused.
    const FileStatus added = file.write(record_of(record_text("I1", 'i')));
    EXPECT_EQ(added, file_status::kIoError);
    ASSERT_TRUE(file.error().has_value());
    EXPECT_NE(file.error()->describe().find("whole number of records"), std::string::npos);
    // Whole records before the tail stay readable and can be replaced, because a rewrite does not
    // change the length. The tail comes through byte for byte.
    ASSERT_TRUE(file.read("A1", record).ok());
    EXPECT_TRUE(file.rewrite(record_of(record_text("A1", 'z'))).ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path()), record_text("A1", 'z') + tail);
}

TEST_F(KeyedFileTest, ShorterThanOneRecordHoldsNoRecord) {
    write_bytes(path(), "I1");
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    KeyedFile::Record record{};
    EXPECT_EQ(file.read("I1", record), file_status::kNoRecord);
    // Unlike the empty file, 2 bytes are not a multiple of 64, so nothing may be appended.
    EXPECT_EQ(file.write(record_of(record_text("I1", 'i'))), file_status::kIoError);
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(read_bytes(path()), "I1");
}

TEST_F(KeyedFileTest, FailedAppendLeavesNoPieceBehind) {
    write_bytes(path(), record_text("A1", 'a'));
    // The disk takes 10 bytes of the record, then is full.
    fs_.add_fault(short_call(FsCall::WriteAt, 1, 10));
    // The second call is the attempt to write the remaining 54 bytes.
    fs_.add_fault(fail_call(FsCall::WriteAt, 2, ENOSPC));
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    EXPECT_EQ(file.write(record_of(record_text("I1", 'i'))), file_status::kOutOfSpace);
    ASSERT_TRUE(file.close().ok());
    // After the short write the file stood at 74 bytes. It has to be cut back to 64, or later
    // writes would be refused for a broken tail.
    EXPECT_EQ(read_bytes(path()), record_text("A1", 'a'));
}

TEST_F(KeyedFileTest, ReadFailureIsAnIoError) {
    write_bytes(path(), record_text("I1", 'i'));
    fs_.add_fault(fail_call(FsCall::ReadAt, 1, EIO));
    KeyedFile file(fs_);
    ASSERT_TRUE(file.open_io(path()).ok());
    KeyedFile::Record record{};
    const FileStatus status = file.read("I1", record);
    EXPECT_EQ(status, file_status::kIoError);
    // The status carries the system's error number, so a failed read cannot pass for a key that is
    // not there.
    EXPECT_EQ(status.error_number(), EIO);
}

TEST(BlankKeyedRecord, KeyThenBlanks) {
    EXPECT_EQ(text_of(blank_keyed_record("I1")), record_text("I1", ' '));
    // A key of one character is followed by blanks too, which makes its second byte a blank.
    EXPECT_EQ(text_of(blank_keyed_record("X")), record_text("X ", ' '));
}

}  // namespace
}  // namespace talvorn::platform
