// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/save_results.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::timer {

// Shows both lines when an expectation fails.
void PrintTo(const SaveMessage& message, std::ostream* out) {
    *out << '"' << message.line_1 << "\" / \"" << message.line_2 << '"';
}

namespace {

using testing::directory_names;
using testing::fail_call;
using testing::FaultInjectingFileSystem;
using testing::FsCall;
using testing::read_bytes;
using testing::short_call;
using testing::TempDir;
using testing::write_bytes;

const SaveMessage kSaved{"FILE SAVED SUCCESSFULLY", ""};
const SaveMessage kSaveFailed{"FILE SAVE FAILED", "CHECK THE FILE NAME AND THE DISK"};
const SaveMessage kDisketteFailed{"DISKETTE SAVE FAILED", "FILE STORED AS TEMPTV.TXT"};

// Also cuts: text longer than the width loses its end, so the field has exactly width characters.
std::string padded(std::string_view text, std::size_t width) {
    std::string field(text);
    field.resize(width, ' ');
    return field;
}

// A control record as stored: key, times name, times code, bibs name, bibs code, the rest.
std::string control_bytes(std::string_view times_name, std::string_view times_code,
                          std::string_view bibs_name, std::string_view bibs_code,
                          std::string_view unused = "", std::string_view key = "I1") {
    // The parts add up to 64 bytes: 2 for the key, 25 and 2 for the times, 25 and 2 for the bibs,
    // 8 unused. The key is not padded, so it must be two characters.
    return std::string(key) + padded(times_name, 25) + padded(times_code, 2) +
           padded(bibs_name, 25) + padded(bibs_code, 2) + padded(unused, 8);
}

// A 64-byte record with a different key, used to check that neighbours of the I1 record keep their
// bytes.
std::string other_record(std::string_view key, char fill) {
    std::string text(key);
    text.resize(64, fill);
    return text;
}

// Gives each test two fresh directories, one as the current directory and one as drive A:, and
// runs save_results on the shared table and settings. GoogleTest builds a new fixture object for
// each test, so slots, settings and faults do not carry over.
class SaveResultsTest : public ::testing::Test {
  protected:
    std::filesystem::path here(std::string_view name) const { return cwd_.path() / name; }
    std::filesystem::path control() const { return here("TVCTL.DAT"); }

    // Slots are filled from 1 upward. A bib of 0, or 0 minutes with 0 tenths, leaves that half of
    // the slot unrecorded, which the control record tests depend on.
    void add_finish(std::uint16_t bib, std::uint8_t minutes, std::uint16_t seconds_tenths) {
        FinishSlot& slot = table_.slot(++filled_);
        slot.bib = bib;
        slot.minutes = minutes;
        slot.seconds_tenths = seconds_tenths;
    }
    // The name is stored as a 15-character field, padded with blanks or cut.
    void use_diskette(std::string name) {
        settings_.file_location = FileLocation::Diskette;
        settings_.file_save_name = padded(name, 15);
    }
    // Uses the fixture's file system, so faults added to fs_ beforehand take effect. Tests that
    // need fresh faults for each pass build their own and call save_with.
    SaveOutcome save(SaveMode mode = SaveMode::WithConfirmation) { return save_with(fs_, mode); }
    SaveOutcome save_with(platform::FileSystem& fs, SaveMode mode) {
        return save_results(table_, settings_, mode, fs, drive_, cwd_.path());
    }

    TempDir cwd_;
    TempDir stick_;
    // Built from stick_.path(), so it must be declared after stick_: members are initialised in
    // declaration order.
    platform::DriveA drive_{stick_.path()};
    FaultInjectingFileSystem fs_;
    FinishTable table_;
    RaceSettings settings_;
    // Number of the last slot filled; it has to go back to 0 whenever a test replaces table_, or
    // the next finish lands behind a gap.
    int filled_ = 0;
};

// --- the results file in the current directory ---

TEST_F(SaveResultsTest, EmptyTableMakesAnEmptyFileAndConfirms) {
    const SaveOutcome outcome = save();
    EXPECT_TRUE(outcome.succeeded());
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaved);
    EXPECT_EQ(read_bytes(here("TALVORN.TXT")), "");
    // The missing control file is reported even though the table is empty; NothingRecorded needs a
    // control file to be there.
    EXPECT_EQ(outcome.control.result, ControlUpdate::NoControlFile);
    EXPECT_FALSE(std::filesystem::exists(control()));
}

TEST_F(SaveResultsTest, ThreeTimesAndTwoBibs) {
    add_finish(27, 12, 45);
    add_finish(31, 12, 50);
    add_finish(0, 13, 2);
    ASSERT_TRUE(save().succeeded());
    // Each line ends in CR and LF, so it takes 16 + 2 = 18 bytes.
    EXPECT_EQ(read_bytes(here("TALVORN.TXT")),
              "0027     12 04.5\r\n0031     12 05.0\r\n0000     13 00.2\r\n");
}

TEST_F(SaveResultsTest, AllSlotsGiveAllLines) {
    for (int n = 1; n <= kSlotCount; ++n) {
        add_finish(static_cast<std::uint16_t>(n), 20, static_cast<std::uint16_t>(n % 600));
    }
    ASSERT_TRUE(save().succeeded());
    const std::string bytes = read_bytes(here("TALVORN.TXT"));
    EXPECT_EQ(bytes.size(), 999u * 18u);
    EXPECT_EQ(bytes.substr(bytes.size() - 18), "0999     20 39.9\r\n");
}

TEST_F(SaveResultsTest, SilentSaveShowsNothing) {
    add_finish(5, 10, 0);
    const SaveOutcome outcome = save(SaveMode::Silent);
    EXPECT_TRUE(outcome.succeeded());
    // Silent drops only the confirmation; the failure tests below expect their message in both
    // modes.
    EXPECT_FALSE(outcome.message.has_value());
    EXPECT_EQ(read_bytes(here("TALVORN.TXT")), "0005     10 00.0\r\n");
}

TEST_F(SaveResultsTest, TypedNameIsUsedWithoutItsPadding) {
    settings_.file_save_name = "MY RACE.TXT    ";
    add_finish(5, 10, 0);
    ASSERT_TRUE(save().succeeded());
    // Comparing the whole directory also shows that no temporary file is left beside the result.
    EXPECT_EQ(directory_names(cwd_.path()), std::set<std::string>{"MY RACE.TXT"});
}

TEST_F(SaveResultsTest, EachSaveReplacesTheFileFromScratch) {
    for (int n = 0; n < 5; ++n) {
        add_finish(static_cast<std::uint16_t>(n + 1), 1, 0);
    }
    ASSERT_TRUE(save().succeeded());
    // The second table is shorter than the first, 18 bytes against 90, so leftovers of the old
    // file would show.
    table_ = FinishTable{};
    filled_ = 0;
    add_finish(9, 2, 0);
    ASSERT_TRUE(save().succeeded());
    EXPECT_EQ(read_bytes(here("TALVORN.TXT")), "0009     02 00.0\r\n");
}

// The link's own directory entry is replaced. Writing through the link would have changed
// victim.txt, which must keep its bytes.
TEST_F(SaveResultsTest, SymlinkPlantedUnderTheNameIsReplacedNotFollowed) {
    const auto victim = here("victim.txt");
    write_bytes(victim, "precious");
    std::filesystem::create_symlink(victim, here("TALVORN.TXT"));
    add_finish(5, 10, 0);
    ASSERT_TRUE(save().succeeded());
    EXPECT_FALSE(std::filesystem::is_symlink(here("TALVORN.TXT")));
    EXPECT_EQ(read_bytes(here("TALVORN.TXT")), "0005     10 00.0\r\n");
    EXPECT_EQ(read_bytes(victim), "precious");
}

// --- a results file that cannot be written ---

struct WriteFault {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<testing::Fault> faults;
};

class SaveResultsWriteFailure : public SaveResultsTest,
                                public ::testing::WithParamInterface<WriteFault> {};

// Both modes run on the same files. That works because a failed save must leave the directory as
// it found it, so the second pass starts from the same state.
TEST_P(SaveResultsWriteFailure, OldFileSurvivesAndControlRecordIsUntouched) {
    const std::string old_results = "0001     09 59.9\r\n";
    write_bytes(here("TALVORN.TXT"), old_results);
    const std::string old_control = control_bytes("OLD.TXT", "10", "OLD.TXT", "01");
    write_bytes(control(), old_control);
    add_finish(27, 12, 45);
    add_finish(31, 12, 50);
    add_finish(44, 13, 0);

    for (const SaveMode mode : {SaveMode::WithConfirmation, SaveMode::Silent}) {
        FaultInjectingFileSystem fs;
        for (const auto& fault : GetParam().faults) {
            fs.add_fault(fault);
        }
        const SaveOutcome outcome = save_with(fs, mode);
        EXPECT_EQ(outcome.result, SaveResult::Failed);
        EXPECT_FALSE(outcome.succeeded());
        ASSERT_TRUE(outcome.message.has_value());
        EXPECT_EQ(*outcome.message, kSaveFailed);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_NE(outcome.error->error_number, 0);
        EXPECT_EQ(read_bytes(here("TALVORN.TXT")), old_results);
        EXPECT_EQ(read_bytes(control()), old_control);
        // Only the two old files may remain: a failed save has to clear away its temporary file.
        EXPECT_EQ(directory_names(cwd_.path()),
                  (std::set<std::string>{"TALVORN.TXT", "TVCTL.DAT"}));
    }
}

// The steps are failed one at a time, from creating the temporary file to renaming it over the old
// one. For the filling disk, a line is 18 bytes, so 27 bytes are one line and 9 characters of the
// second.
INSTANTIATE_TEST_SUITE_P(
    EachStep, SaveResultsWriteFailure,
    ::testing::Values(WriteFault{"ReadOnlyDirectory", {fail_call(FsCall::CreateTemp, 0, EACCES)}},
                      WriteFault{"Write", {fail_call(FsCall::Write, 0, EIO)}},
                      // The disk takes the first line and a half, then is full.
                      WriteFault{
                          "DiskFillsMidFile",
                          {short_call(FsCall::Write, 1, 27), fail_call(FsCall::Write, 2, ENOSPC)}},
                      WriteFault{"Sync", {fail_call(FsCall::Sync, 0, EIO)}},
                      WriteFault{"Close", {fail_call(FsCall::Close, 0, EIO, "TALVORN.TXT")}},
                      WriteFault{"Rename", {fail_call(FsCall::Rename, 0, EIO)}}),
    [](const auto& test) { return std::string(test.param.name); });

// POSIX rename does not put a plain file over a directory. The listing shows that the directory is
// still there and that no temporary file was left next to it.
TEST_F(SaveResultsTest, ANameThatIsADirectoryFailsAndDamagesNothing) {
    std::filesystem::create_directory(here("TALVORN.TXT"));
    write_bytes(here("TALVORN.TXT") / "keep.txt", "kept");
    add_finish(5, 10, 0);
    const SaveOutcome outcome = save();
    EXPECT_EQ(outcome.result, SaveResult::Failed);
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaveFailed);
    EXPECT_EQ(read_bytes(here("TALVORN.TXT") / "keep.txt"), "kept");
    EXPECT_EQ(directory_names(cwd_.path()), std::set<std::string>{"TALVORN.TXT"});
}

TEST_F(SaveResultsTest, ABlankNameFails) {
    settings_.file_save_name = std::string(15, ' ');
    add_finish(5, 10, 0);
    const SaveOutcome outcome = save();
    EXPECT_EQ(outcome.result, SaveResult::Failed);
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaveFailed);
    EXPECT_TRUE(directory_names(cwd_.path()).empty());
}

// --- the diskette in drive A: ---

TEST_F(SaveResultsTest, DisketteSaveCopiesToTheDriveAndRemovesTheWorkingCopy) {
    use_diskette("RESULTS2025.TXT");
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save();
    EXPECT_TRUE(outcome.succeeded());
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaved);
    EXPECT_EQ(read_bytes(stick_.path() / "RESULTS2025."), "0027     12 04.5\r\n");
    EXPECT_EQ(directory_names(stick_.path()), std::set<std::string>{"RESULTS2025."});
    EXPECT_TRUE(directory_names(cwd_.path()).empty());
}

TEST_F(SaveResultsTest, DisketteSaveSilentShowsNothing) {
    use_diskette("TALVORN.TXT");
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save(SaveMode::Silent);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_FALSE(outcome.message.has_value());
    EXPECT_TRUE(std::filesystem::exists(stick_.path() / "TALVORN.TXT"));
}

struct DriveFault {
    const char* name;
    std::string file_save_name;
    // False stands for no drive at all, set up with a default DriveA; a drive whose directory is
    // missing is tested separately.
    bool drive_present;
    std::optional<FsCall> drive_call;  // a call on the drive that fails
    int error = 0;
};

class SaveResultsDisketteFailure : public SaveResultsTest,
                                   public ::testing::WithParamInterface<DriveFault> {};

// Whatever goes wrong on the drive, the result is StoredAsTemporary rather than Failed, since the
// lines are already complete in TEMPTV.TXT. The second mode runs with that file left from the
// first, so the working copy must also replace an existing one.
TEST_P(SaveResultsDisketteFailure, LinesStayInTheWorkingCopy) {
    const DriveFault& c = GetParam();
    use_diskette(c.file_save_name);
    if (!c.drive_present) {
        drive_ = platform::DriveA{};
    }
    add_finish(27, 12, 45);
    add_finish(31, 12, 50);
    for (const SaveMode mode : {SaveMode::WithConfirmation, SaveMode::Silent}) {
        FaultInjectingFileSystem fs;
        if (c.drive_call) {
            // Limiting the fault to the drive's path lets the same kind of call succeed for
            // TEMPTV.TXT in the current directory.
            fs.add_fault(fail_call(*c.drive_call, 0, c.error, stick_.path().string()));
        }
        const SaveOutcome outcome = save_with(fs, mode);
        EXPECT_EQ(outcome.result, SaveResult::StoredAsTemporary);
        ASSERT_TRUE(outcome.message.has_value());
        EXPECT_EQ(*outcome.message, kDisketteFailed);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(read_bytes(here("TEMPTV.TXT")), "0027     12 04.5\r\n0031     12 05.0\r\n");
        EXPECT_TRUE(directory_names(stick_.path()).empty());
    }
    // Nothing landed beside the drive's root either.
    EXPECT_EQ(directory_names(stick_.path().parent_path()).count("ESCAPE.TX"), 0u);
}

// The last three cases have a working drive and fail by name alone. ../ESCAPE.TXT is cut to
// ../ESCAPE.TX, which would lie beside the drive's root, the place the test looks in at its end;
// the empty name is stored as 15 blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveResultsDisketteFailure,
    ::testing::Values(DriveFault{"NoDrive", "TALVORN.TXT", false, std::nullopt},
                      DriveFault{"DriveNotWritable", "TALVORN.TXT", true, FsCall::CreateTemp,
                                 EROFS},
                      DriveFault{"CopyWriteFails", "TALVORN.TXT", true, FsCall::Write, ENOSPC},
                      DriveFault{"CopyCloseFails", "TALVORN.TXT", true, FsCall::Close, EIO},
                      DriveFault{"CopyRenameFails", "TALVORN.TXT", true, FsCall::Rename, EIO},
                      DriveFault{"NameWithASlash", "../ESCAPE.TXT", true, std::nullopt},
                      DriveFault{"DotDot", "..", true, std::nullopt},
                      DriveFault{"BlankName", "", true, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SaveResultsTest, DriveDirectoryThatDoesNotExist) {
    use_diskette("TALVORN.TXT");
    drive_ = platform::DriveA{stick_.path() / "unplugged"};
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save();
    EXPECT_EQ(outcome.result, SaveResult::StoredAsTemporary);
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kDisketteFailed);
    EXPECT_TRUE(std::filesystem::exists(here("TEMPTV.TXT")));
}

// Drive A: is the current directory and the name is the working copy's own:
// the copy would be its own source, so the file is kept, not deleted.
TEST_F(SaveResultsTest, ADisketteCopyOntoItsOwnSourceKeepsTheFile) {
    drive_ = platform::DriveA{cwd_.path()};
    use_diskette("TEMPTV.TXT");
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save();
    EXPECT_TRUE(outcome.succeeded());
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaved);
    EXPECT_EQ(read_bytes(here("TEMPTV.TXT")), "0027     12 04.5\r\n");
    EXPECT_EQ(directory_names(cwd_.path()), std::set<std::string>{"TEMPTV.TXT"});
}

// A save is confirmed only once the directory holding the renamed file is
// synced; when that sync fails the operator is told the save failed, and the
// control record is not touched.
TEST_F(SaveResultsTest, NoConfirmationWithoutTheDirectorySync) {
    const std::string old_control = control_bytes("OLD.TXT", "10", "OLD.TXT", "01");
    write_bytes(control(), old_control);
    add_finish(27, 12, 45);
    for (const SaveMode mode : {SaveMode::WithConfirmation, SaveMode::Silent}) {
        FaultInjectingFileSystem fs;
        // Only the current directory's sync fails, which comes after the rename. The new results
        // may therefore already stand under their name, so the test checks the report and the
        // control record but not the results file.
        fs.add_fault(fail_call(FsCall::SyncDirectory, 0, EIO, cwd_.path().string()));
        const SaveOutcome outcome = save_with(fs, mode);
        EXPECT_EQ(outcome.result, SaveResult::Failed);
        ASSERT_TRUE(outcome.message.has_value());
        EXPECT_EQ(*outcome.message, kSaveFailed);
        EXPECT_EQ(read_bytes(control()), old_control);
    }
    // And with the sync working, it comes after the rename and before the confirmation.
    FaultInjectingFileSystem fs;
    ASSERT_TRUE(save_with(fs, SaveMode::WithConfirmation).succeeded());
    // The calls are kept as pairs of call and path, in order. The second search starts at the
    // rename, so a directory sync made before it does not count.
    const auto history = fs.history();
    const auto renamed = std::find_if(history.begin(), history.end(), [](const auto& call) {
        return call.first == FsCall::Rename && call.second.ends_with("TALVORN.TXT");
    });
    ASSERT_NE(renamed, history.end());
    EXPECT_TRUE(std::any_of(renamed, history.end(), [&](const auto& call) {
        return call.first == FsCall::SyncDirectory && call.second == cwd_.path().string();
    }));
}

// The copy on drive A: is not kept until the drive's directory is synced: a
// failed sync there is a failed copy, and the working copy stays.
TEST_F(SaveResultsTest, ADisketteCopyWithoutItsDirectorySyncIsAFailedCopy) {
    use_diskette("TALVORN.TXT");
    add_finish(27, 12, 45);
    FaultInjectingFileSystem fs;
    fs.add_fault(fail_call(FsCall::SyncDirectory, 0, EIO, stick_.path().string()));
    const SaveOutcome outcome = save_with(fs, SaveMode::WithConfirmation);
    EXPECT_EQ(outcome.result, SaveResult::StoredAsTemporary);
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kDisketteFailed);
    EXPECT_EQ(read_bytes(here("TEMPTV.TXT")), "0027     12 04.5\r\n");
}

TEST_F(SaveResultsTest, DisketteWorkingCopyThatCannotBeWrittenIsASaveFailure) {
    use_diskette("TALVORN.TXT");
    // The fault hits the working copy, not the drive. No complete copy of the lines exists then,
    // so the result is Failed, not StoredAsTemporary.
    fs_.add_fault(fail_call(FsCall::Write, 1, ENOSPC, "TEMPTV.TXT"));
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save();
    EXPECT_EQ(outcome.result, SaveResult::Failed);
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaveFailed);
    EXPECT_TRUE(directory_names(stick_.path()).empty());
    // No file was opened for reading, so the copy to the drive was never started.
    EXPECT_EQ(fs_.calls(FsCall::OpenRead), 0);
}

// --- the control record ---

TEST_F(SaveResultsTest, ControlFileIsNeverCreated) {
    add_finish(27, 12, 45);
    EXPECT_EQ(save().control.result, ControlUpdate::NoControlFile);
    EXPECT_FALSE(std::filesystem::exists(control()));
}

TEST_F(SaveResultsTest, EmptyControlFileIsLeftEmpty) {
    write_bytes(control(), "");
    add_finish(27, 12, 45);
    // An empty control file counts as none: no record is added to it, unlike a file that holds
    // other records.
    EXPECT_EQ(save().control.result, ControlUpdate::NoControlFile);
    EXPECT_EQ(read_bytes(control()), "");
}

// A control file beyond 1 MiB is left alone as an empty one is: never read,
// never appended to. One of exactly 1 MiB is still updated.
TEST_F(SaveResultsTest, AControlFileOverOneMebibyteIsLeftAlone) {
    add_finish(27, 12, 45);
    const std::string i1 = control_bytes("", "10", "", "01");
    struct Case {
        const char* what;
        // Bytes in front of the 64-byte I1 record. All three sizes are multiples of 64, so the
        // record lies on a record boundary: 1 MiB minus 64 plus 64 is exactly the limit, and one
        // record more is over it.
        std::uint64_t size_before_i1;
        bool updated;
    };
    for (const Case& c :
         {Case{"exactly 1 MiB", (1u << 20) - 64, true}, Case{"one record more", 1u << 20, false},
          Case{"4 GiB sparse", 4ull << 30, false}}) {
        std::filesystem::remove(control());
        write_bytes(control(), "");
        // Growing the file this way fills it with zero bytes without writing them; on file systems
        // with sparse files even 4 GiB takes almost no space.
        std::filesystem::resize_file(control(), c.size_before_i1);
        {
            // The inner block closes the stream, so the record is in the file before the save
            // looks at it.
            std::ofstream out(control(), std::ios::binary | std::ios::app);
            out << i1;
        }
        FaultInjectingFileSystem fs;
        const SaveOutcome outcome = save_with(fs, SaveMode::WithConfirmation);
        EXPECT_TRUE(outcome.succeeded()) << c.what;
        EXPECT_EQ(outcome.control.result,
                  c.updated ? ControlUpdate::Updated : ControlUpdate::NoControlFile)
            << c.what;
        // For the larger files the read-write open must not happen at all, even though they hold
        // an I1 record.
        EXPECT_EQ(fs.calls(FsCall::OpenReadWrite), c.updated ? 1 : 0) << c.what;
        EXPECT_EQ(std::filesystem::file_size(control()), c.size_before_i1 + 64) << c.what;
    }
    std::filesystem::remove(control());
}

TEST_F(SaveResultsTest, NothingRecordedLeavesTheControlFileAlone) {
    const std::string old_control = control_bytes("OLD.TXT", "10", "OLD.TXT", "01");
    write_bytes(control(), old_control);
    const SaveOutcome outcome = save();
    EXPECT_EQ(outcome.control.result, ControlUpdate::NothingRecorded);
    EXPECT_EQ(read_bytes(control()), old_control);
}

// One control file before and after a save of a single finish. The bib and the time are switched
// separately because each governs its own half of the I1 record.
struct ControlCase {
    const char* name;
    std::string before;  // the control file's bytes
    bool bib;            // slot 1 holds a bib
    bool time;           // slot 1 holds a time
    ControlUpdate result;
    std::string after;
};

class SaveResultsControlRecord : public SaveResultsTest,
                                 public ::testing::WithParamInterface<ControlCase> {};

TEST_P(SaveResultsControlRecord, Update) {
    const ControlCase& c = GetParam();
    write_bytes(control(), c.before);
    add_finish(c.bib ? 27 : 0, c.time ? 12 : 0, c.time ? 45 : 0);
    const SaveOutcome outcome = save();
    // The control record's fate is never told to the operator.
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaved);
    EXPECT_EQ(outcome.control.result, c.result);
    EXPECT_EQ(read_bytes(control()), c.after);
}

const std::string kA1 = other_record("A1", 'a');
// Ten bytes that begin with the I1 key but are too short for a record, so they must not be taken
// for one.
const std::string kTail = "I1 a piece";

// A recorded time writes the file name and 10 into the times half, a recorded bib the name and 01
// into the bibs half; the other half keeps its bytes, as does the unused field with KEEPME. If
// there is no I1 record, one is added at the end, but only after whole records: A1 plus the tail
// is 74 bytes, so that file fails unchanged. When an I1 record comes before the tail it is
// updated, and of two I1 records only the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveResultsControlRecord,
    ::testing::Values(
        ControlCase{"NoI1RecordIsAddedThenFilled", kA1, true, true, ControlUpdate::Updated,
                    kA1 + control_bytes("TALVORN.TXT", "10", "TALVORN.TXT", "01")},
        ControlCase{"I1PresentBothHalves",
                    kA1 + control_bytes("OLD.TXT", "xx", "OLD.TXT", "yy", "KEEPME") + kA1, true,
                    true, ControlUpdate::Updated,
                    kA1 + control_bytes("TALVORN.TXT", "10", "TALVORN.TXT", "01", "KEEPME") + kA1},
        ControlCase{"BibsOnly", control_bytes("OLD.TXT", "10", "OLD.TXT", "  "), true, false,
                    ControlUpdate::Updated, control_bytes("OLD.TXT", "10", "TALVORN.TXT", "01")},
        ControlCase{"TimesOnly", control_bytes("OLD.TXT", "  ", "OLD.TXT", "01"), false, true,
                    ControlUpdate::Updated, control_bytes("TALVORN.TXT", "10", "OLD.TXT", "01")},
        ControlCase{"BrokenTailWithoutI1IsNotExtended", kA1 + kTail, true, true,
                    ControlUpdate::Failed, kA1 + kTail},
        ControlCase{"BrokenTailAfterI1IsUpdatedInPlace",
                    control_bytes("OLD.TXT", "10", "OLD.TXT", "01") + kTail, true, true,
                    ControlUpdate::Updated,
                    control_bytes("TALVORN.TXT", "10", "TALVORN.TXT", "01") + kTail},
        ControlCase{"ShorterThanARecord", "I1", true, true, ControlUpdate::Failed, "I1"},
        ControlCase{"DuplicateKeysFirstWins",
                    control_bytes("ONE.TXT", "10", "ONE.TXT", "01") +
                        control_bytes("TWO.TXT", "10", "TWO.TXT", "01"),
                    true, true, ControlUpdate::Updated,
                    control_bytes("TALVORN.TXT", "10", "TALVORN.TXT", "01") +
                        control_bytes("TWO.TXT", "10", "TWO.TXT", "01")}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SaveResultsTest, ControlRecordNamesTheDisketteFile) {
    write_bytes(control(), kA1);
    use_diskette("RESULTS2025.TXT");
    add_finish(27, 12, 45);
    ASSERT_TRUE(save().succeeded());
    EXPECT_EQ(read_bytes(control()),
              kA1 + control_bytes("A:\\RESULTS2025.", "10", "A:\\RESULTS2025.", "01"));
}

// StoredAsTemporary does not stop the control update, while Failed does. The record carries the
// file name on the drive, not TEMPTV.TXT.
TEST_F(SaveResultsTest, ControlRecordNamesTheDisketteFileEvenWhenTheCopyFails) {
    write_bytes(control(), kA1);
    use_diskette("TALVORN.TXT");
    drive_ = platform::DriveA{};
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save();
    EXPECT_EQ(outcome.result, SaveResult::StoredAsTemporary);
    EXPECT_EQ(outcome.control.result, ControlUpdate::Updated);
    EXPECT_EQ(read_bytes(control()),
              kA1 + control_bytes("A:\\TALVORN.TXT", "10", "A:\\TALVORN.TXT", "01"));
}

TEST_F(SaveResultsTest, ReadOnlyControlFileIsLeftAsItIs) {
    const std::string old_control = control_bytes("OLD.TXT", "10", "OLD.TXT", "01");
    write_bytes(control(), old_control);
    fs_.add_fault(fail_call(FsCall::OpenReadWrite, 0, EACCES, "TVCTL.DAT"));
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save();
    // The save counts as a success although the control file could not be opened: that error is
    // found only in outcome.control, not in the message.
    EXPECT_TRUE(outcome.succeeded());
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaved);
    EXPECT_EQ(outcome.control.result, ControlUpdate::Failed);
    ASSERT_TRUE(outcome.control.error.has_value());
    EXPECT_EQ(outcome.control.error->error_number, EACCES);
    EXPECT_EQ(read_bytes(control()), old_control);
}

TEST_F(SaveResultsTest, FailedAddOfTheI1RecordGivesUpAtOnce) {
    write_bytes(control(), kA1);
    fs_.add_fault(fail_call(FsCall::WriteAt, 0, ENOSPC, "TVCTL.DAT"));
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save();
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.control.result, ControlUpdate::Failed);
    // With no I1 record in the file, the first positioned write is the one that adds it. One call
    // in total means that neither a retry nor the filling step follows.
    EXPECT_EQ(fs_.calls(FsCall::WriteAt), 1);
    EXPECT_EQ(read_bytes(control()), kA1);
}

TEST_F(SaveResultsTest, FailedRewriteIsNotShown) {
    const std::string old_control = control_bytes("OLD.TXT", "10", "OLD.TXT", "01");
    write_bytes(control(), old_control);
    // This file already has an I1 record, so the first write is the rewrite itself rather than an
    // addition.
    fs_.add_fault(fail_call(FsCall::WriteAt, 0, EIO, "TVCTL.DAT"));
    add_finish(27, 12, 45);
    const SaveOutcome outcome = save();
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, kSaved);
    EXPECT_EQ(outcome.control.result, ControlUpdate::Failed);
    EXPECT_EQ(read_bytes(control()), old_control);
}

}  // namespace
}  // namespace talvorn::timer
