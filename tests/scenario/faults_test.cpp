// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program against things going wrong around it: a full disk or a
// read-only directory during a save, a damaged control file, drive A: pulled
// out between the save and the copy, and keys the program has switched off.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/keyed_file.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

// The message pop-up's two lines.
std::string message_line_1(const CellBuffer& cells) {
    return text_at(cells, 9, 15, 50);
}
std::string message_line_2(const CellBuffer& cells) {
    return text_at(cells, 10, 15, 50);
}
std::string padded(std::string text, std::size_t width = 50) {
    text.resize(width, ' ');
    return text;
}

// START, then each finisher 10 s after the one before: SPACE and the bib.
void time_finishers(screen::HeadlessTerminal& terminal, std::vector<int> bibs) {
    terminal.click(6, 66);
    for (const int bib : bibs) {
        const auto at = timer::grid_cell_position(bib);
        terminal.advance_hundredths(1000).space().click(at.line, at.column);
    }
}

// What the program sends the terminal when SIGTERM or SIGHUP comes.
screen::InputEvent termination() {
    screen::InputEvent event;
    event.kind = screen::InputKind::Terminate;
    return event;
}

const std::string kOldResults = "0007     00 10.0\r\n";

// --- a save that cannot be written ----------------------------------------------

struct SaveFault {
    const char* name;
    std::vector<Fault> faults;
};

class SaveThatFails : public ::testing::TestWithParam<SaveFault> {};

// The operator sees "FILE SAVE FAILED", the file from before is whole, and
// the race goes on: neither Save nor Escape nor a termination loses it.
TEST_P(SaveThatFails, IsReportedAndTheOldFileSurvives) {
    FaultInjectingFileSystem fs;
    HeadlessSession session(&fs);
    write_bytes(session.here("TALVORN.TXT"), kOldResults);
    auto& t = session.terminal;
    begin_race(t);
    time_finishers(t, {5, 27});
    t.then([&](const CellBuffer&) {
        for (const Fault& fault : GetParam().faults) {
            fs.add_fault(fault);
        }
    });
    t.click(24, 62)  // *Save*
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(message_line_1(cells), padded("FILE SAVE FAILED"));
            EXPECT_EQ(message_line_2(cells), padded("CHECK THE FILE NAME AND THE DISK"));
        })
        .enter()
        .advance_hundredths(1000)
        .space()  // the race goes on
        .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 14, 60, 11), "  3 00:30.0"); })
        .escape()  // the save on leaving fails too: the race stays on screen
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(message_line_1(cells), padded("FILE SAVE FAILED"));
        })
        .enter()
        .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 25, 71, 8), "ESC-EXIT"); })
        .together({termination()});
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.stopped());
    EXPECT_EQ(read_bytes(session.here("TALVORN.TXT")), kOldResults);
    EXPECT_EQ(directory_names(session.directory.path()), std::set<std::string>{"TALVORN.TXT"});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveThatFails,
    ::testing::Values(SaveFault{"DiskFull", {fail_call(FsCall::Write, 0, ENOSPC)}},
                      SaveFault{
                          "DiskFullPartWay",
                          {short_call(FsCall::Write, 1, 20), fail_call(FsCall::Write, 0, ENOSPC)}},
                      SaveFault{"FileTooLarge", {fail_call(FsCall::Write, 0, EFBIG)}},
                      SaveFault{"ReadOnlyDirectory", {fail_call(FsCall::CreateTemp, 0, EROFS)}},
                      SaveFault{"DirectoryNotWritable", {fail_call(FsCall::CreateTemp, 0, EACCES)}},
                      SaveFault{"SyncFails", {fail_call(FsCall::Sync, 0, EIO)}}),
    [](const auto& test) { return std::string(test.param.name); });

// The disk fills once: that save fails, the next Escape saves everything.
TEST(SaveThatFailsOnce, TheNextSaveOnLeavingHoldsTheWholeRace) {
    FaultInjectingFileSystem fs;
    HeadlessSession session(&fs);
    auto& t = session.terminal;
    begin_race(t);
    time_finishers(t, {5});
    t.then([&](const CellBuffer&) { fs.add_fault(fail_call(FsCall::Write, 1, ENOSPC)); });
    t.escape()
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(message_line_1(cells), padded("FILE SAVE FAILED"));
        })
        .enter()
        .escape();
    ASSERT_EQ(session.run(), 0);
    EXPECT_EQ(read_bytes(session.here("TALVORN.TXT")), "0005     00 10.0\r\n");
}

// --- the control file ---------------------------------------------------------------

std::string record_bytes(const std::string& key, char fill = ' ') {
    std::string bytes(platform::KeyedFile::kRecordLength, fill);
    bytes.replace(0, key.size(), key);
    return bytes;
}

// The "I1" record as a save of "TALVORN.TXT" with a time and a bib in slot 1
// leaves it; the last 8 bytes keep what they held.
std::string updated_i1(const std::string& unused = std::string(8, ' ')) {
    return "I1" + padded("TALVORN.TXT", 25) + "10" + padded("TALVORN.TXT", 25) + "01" + unused;
}

struct ControlFileCase {
    const char* name;
    std::function<std::string()> before;
    std::function<std::string()> after;
};

class DamagedControlFile : public ::testing::TestWithParam<ControlFileCase> {};

// Whatever state "TVCTL.DAT" is in, the results are saved and confirmed,
// and the control file is changed only where its "I1" record stands.
TEST_P(DamagedControlFile, TheSaveStillSucceedsAndDamagesNothingMore) {
    HeadlessSession session;
    const auto control = session.directory.path() / "TVCTL.DAT";
    write_bytes(control, GetParam().before());
    time_finishers(begin_race(session.terminal), {5});
    session.terminal.click(24, 62)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(message_line_1(cells), padded("FILE SAVED SUCCESSFULLY"));
        })
        .enter()
        .escape();
    ASSERT_EQ(session.run(), 0);
    EXPECT_EQ(read_bytes(session.directory.path() / "TALVORN.TXT"), "0005     00 10.0\r\n");
    EXPECT_EQ(read_bytes(control), GetParam().after());
}

std::string many_records_then(const std::string& last, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += record_bytes(std::string(1, static_cast<char>('A' + i % 26)) +
                              static_cast<char>('a' + i / 26 % 26));
    }
    return bytes + last;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedControlFile,
    ::testing::Values(
        // Cut off in the middle of a record after the "I1" one: the record is
        // updated in place and the broken tail stays as it was.
        ControlFileCase{
            "TruncatedAfterI1",
            [] { return record_bytes("I1", '.') + record_bytes("Z9").substr(0, 30); },
            [] { return updated_i1(std::string(8, '.')) + record_bytes("Z9").substr(0, 30); }},
        // Cut off with no "I1" record: adding one would leave it misaligned
        // for ever, so the file is left alone.
        ControlFileCase{"TruncatedWithoutI1", [] { return record_bytes("A0") + "A1 half a rec"; },
                        [] { return record_bytes("A0") + "A1 half a rec"; }},
        ControlFileCase{"ShorterThanOneRecord", [] { return std::string("I1 short"); },
                        [] { return std::string("I1 short"); }},
        // A megabyte of other records with "I1" at the very end.
        ControlFileCase{"OversizedWithI1Last",
                        [] { return many_records_then(record_bytes("I1"), 16'000); },
                        [] { return many_records_then(updated_i1(), 16'000); }},
        ControlFileCase{"OversizedWithoutI1", [] { return many_records_then("", 16'000); },
                        [] { return many_records_then(updated_i1(), 16'000); }},
        // Two records with the key: the first is the one read and rewritten.
        ControlFileCase{"DuplicateI1",
                        [] { return record_bytes("I1", '1') + record_bytes("I1", '2'); },
                        [] { return updated_i1(std::string(8, '1')) + record_bytes("I1", '2'); }},
        // Binary junk that happens to hold no "I1" key: one record is added.
        ControlFileCase{"JunkWithoutI1", [] { return std::string(128, '\xff'); },
                        [] { return std::string(128, '\xff') + updated_i1(); }}),
    [](const auto& test) { return std::string(test.param.name); });

// --- drive A: -------------------------------------------------------------------------

// The real file system, but drive A: is pulled out just after the working
// copy has been written and before it is copied to the drive.
class DriveVanishesAfterTheWorkingCopy final : public platform::FileSystem {
  public:
    explicit DriveVanishesAfterTheWorkingCopy(std::filesystem::path drive) : drive_(drive) {}

    platform::SysStatus rename(const std::string& from, const std::string& to) override {
        const platform::SysStatus renamed = real_.rename(from, to);
        if (renamed.ok() && std::filesystem::path(to).filename() == "TEMPTV.TXT") {
            std::filesystem::remove_all(drive_);
        }
        return renamed;
    }

    platform::SysValue<platform::TempFile> create_temp(
        const std::string& d, const std::string& n,
        platform::FileAccess access = platform::FileAccess::Usual) override {
        return real_.create_temp(d, n, access);
    }
    platform::SysValue<platform::FileHandle> open_read(
        const std::string& p, platform::Links links = platform::Links::Follow) override {
        return real_.open_read(p, links);
    }
    platform::SysValue<platform::FileHandle> open_read_write(
        const std::string& p, platform::Links links = platform::Links::Follow) override {
        return real_.open_read_write(p, links);
    }
    platform::SysValue<std::size_t> read(platform::FileHandle h, void* d, std::size_t s) override {
        return real_.read(h, d, s);
    }
    platform::SysValue<std::size_t> read_at(platform::FileHandle h, void* d, std::size_t s,
                                            std::uint64_t o) override {
        return real_.read_at(h, d, s, o);
    }
    platform::SysValue<std::size_t> write(platform::FileHandle h, const void* d,
                                          std::size_t s) override {
        return real_.write(h, d, s);
    }
    platform::SysValue<std::size_t> write_at(platform::FileHandle h, const void* d, std::size_t s,
                                             std::uint64_t o) override {
        return real_.write_at(h, d, s, o);
    }
    platform::SysStatus truncate(platform::FileHandle h, std::uint64_t s) override {
        return real_.truncate(h, s);
    }
    platform::SysValue<platform::FileInfo> info(platform::FileHandle h) override {
        return real_.info(h);
    }
    platform::SysStatus sync(platform::FileHandle h) override { return real_.sync(h); }
    platform::SysStatus close(platform::FileHandle h) override { return real_.close(h); }
    platform::SysStatus unlink(const std::string& p) override { return real_.unlink(p); }
    platform::SysValue<platform::FileInfo> stat(const std::string& p) override {
        return real_.stat(p);
    }
    bool is_writable_directory(const std::string& p) override {
        return real_.is_writable_directory(p);
    }
    platform::SysStatus data_sync(platform::FileHandle h) override { return real_.data_sync(h); }
    platform::SysStatus sync_directory(const std::string& p) override {
        return real_.sync_directory(p);
    }
    platform::SysStatus make_directory(const std::string& p, unsigned m) override {
        return real_.make_directory(p, m);
    }
    platform::SysStatus link(const std::string& f, const std::string& t) override {
        return real_.link(f, t);
    }
    platform::SysValue<platform::FileInfo> lstat(const std::string& p) override {
        return real_.lstat(p);
    }
    platform::SysValue<std::vector<std::string>> list_directory(const std::string& p) override {
        return real_.list_directory(p);
    }
    platform::SysValue<platform::FileHandle> open_or_create(const std::string& p) override {
        return real_.open_or_create(p);
    }
    platform::SysStatus try_lock(platform::FileHandle h) override { return real_.try_lock(h); }

  private:
    std::filesystem::path drive_;
    platform::PosixFileSystem real_;
};

TEST(DriveA, PulledOutBetweenTheSaveAndTheCopyKeepsTheWorkingCopy) {
    TempDir stick;
    DriveVanishesAfterTheWorkingCopy fs(stick.path() / "drive");
    std::filesystem::create_directory(stick.path() / "drive");
    HeadlessSession session(&fs);
    session.services.find_drive_a = [&] { return platform::DriveA{stick.path() / "drive"}; };
    auto& t = session.terminal;
    t.click(17, 45);  // Diskette
    begin_race(t);
    time_finishers(t, {5, 27});
    t.click(24, 62)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(message_line_1(cells), padded("DISKETTE SAVE FAILED"));
            EXPECT_EQ(message_line_2(cells), padded("FILE STORED AS TEMPTV.TXT"));
        })
        .enter()
        .escape()  // the save on leaving meets the same missing drive, and says so
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(message_line_1(cells), padded("DISKETTE SAVE FAILED"));
        })
        .enter();
    // The lines are in the working copy, so the program may end.
    ASSERT_EQ(session.run(), 0);
    EXPECT_EQ(read_bytes(session.here("TEMPTV.TXT")), "0005     00 10.0\r\n0027     00 20.0\r\n");
    EXPECT_FALSE(std::filesystem::exists(stick.path() / "drive"));
}

// --- keys the program does not use ----------------------------------------------------

// F11 and F12 are switched off at start-up. One of them on the timing screen
// must not hold the loop up until the next key: the clock keeps being drawn
// and clicks keep being taken.
TEST(SwitchedOffKey, DoesNotStopTheTimingLoop) {
    for (const std::uint8_t key : {11, 12}) {
        SCOPED_TRACE(key);
        HeadlessSession session;
        const auto bib5 = timer::grid_cell_position(5);
        begin_race(session.terminal)
            .click(6, 66)
            .advance_hundredths(100)
            .function_key(key)
            .advance_hundredths(150)
            .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 4, 68, 7), "00:02.5"); })
            .click(bib5.line, bib5.column)
            .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 12, 72, 8), "  1    5"); })
            .escape();
        ASSERT_EQ(session.run(), 0);
    }
}

}  // namespace
}  // namespace talvorn::testing
