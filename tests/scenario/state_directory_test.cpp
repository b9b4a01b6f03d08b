// SPDX-License-Identifier: GPL-3.0-or-later
// The program and its state directory: one program per directory, and a
// journal name that holds no file never stops the start-up.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/journal_store.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

std::string padded(std::string text) {
    text.resize(50, ' ');
    return text;
}

constexpr std::int64_t kWallMs = 1'797'602'531'250;

TEST(StateDirectory, ASecondCopySaysSoAndEndsWithoutTouchingTheJournal) {
    HeadlessSession second;
    const std::filesystem::path state = *second.services.journal_directory;
    // The first copy: its race journal open, its lock held.
    platform::JournalStore first(state);
    ASSERT_EQ(first.lock_state(), platform::JournalStatus::Ok);
    ASSERT_EQ(first.start("FIRST COPY'S RACE\n", kWallMs), platform::JournalStatus::Ok);
    bool told = false;
    second.terminal
        .then([&](const CellBuffer& cells) {
            told = text_at(cells, 9, 15, 50) == padded("TALVORN IS ALREADY RUNNING") &&
                   text_at(cells, 10, 15, 50) == padded("CLOSE THE OTHER WINDOW FIRST");
        })
        .enter();
    EXPECT_EQ(second.run(), 1);
    EXPECT_TRUE(told);
    // Neither offered nor archived: the first copy's journal is as it was.
    std::string text;
    EXPECT_EQ(first.read_unfinished(text), platform::JournalStatus::Ok);
    EXPECT_EQ(text, "FIRST COPY'S RACE\n");
    EXPECT_TRUE(first.archives().empty());
    EXPECT_EQ(first.append("STILL MINE\n"), platform::JournalStatus::Ok);
}

TEST(StateDirectory, WithTheOtherCopyGoneTheProgramRuns) {
    HeadlessSession session;
    const std::filesystem::path state = *session.services.journal_directory;
    { platform::JournalStore(state).lock_state(); }  // taken and released
    bool setup_shown = false;
    session.terminal.then([&](const CellBuffer& cells) {
        setup_shown = text_at(cells, 15, 6, 20) == "Race Name(Optional):";
    });
    session.terminal.escape();
    EXPECT_EQ(session.run(), 0);
    EXPECT_TRUE(setup_shown);
}

// A FIFO named race-current.journal would block an open for ever: it is moved
// aside, unopened, the operator is told, and the set-up screen follows.
TEST(StateDirectory, AJournalThatIsAFifoIsMovedAsideAndSaid) {
    HeadlessSession session;
    const std::filesystem::path state = *session.services.journal_directory;
    std::filesystem::create_directories(state);
    ASSERT_EQ(::mkfifo((state / "race-current.journal").c_str(), 0600), 0);
    bool told = false;
    bool setup_shown = false;
    session.terminal
        .then([&](const CellBuffer& cells) {
            told = text_at(cells, 9, 15, 50) == padded("THE RACE JOURNAL WAS NOT A FILE") &&
                   text_at(cells, 10, 15, 50) == padded("IT IS MOVED ASIDE TO THE ARCHIVE");
        })
        .enter()
        .then([&](const CellBuffer& cells) {
            setup_shown = text_at(cells, 15, 6, 20) == "Race Name(Optional):";
        })
        .escape();
    EXPECT_EQ(session.run(), 0);
    EXPECT_TRUE(told);
    EXPECT_TRUE(setup_shown);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(state / "race-current.journal")));
    int moved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(state / "archive")) {
        moved += entry.is_fifo() ? 1 : 0;
    }
    EXPECT_EQ(moved, 1);
}

// A save counts once the results file's directory is synced: a failed sync
// there shows no "FILE SAVED SUCCESSFULLY", and the journal is not archived
// on leaving until a save has held. Then the next Escape saves and archives.
TEST(DurableSave, NoConfirmationAndNoArchiveBeforeTheDirectorySync) {
    FaultInjectingFileSystem files;
    HeadlessSession session(&files);
    const std::filesystem::path state = *session.services.journal_directory;
    const std::string here = session.directory.path().string();
    auto& t = session.terminal;
    begin_race(t).click(6, 66);
    const auto bib = timer::grid_cell_position(5);
    t.advance_hundredths(1000).space().click(bib.line, bib.column);
    bool confirmed = false;
    bool journal_kept = false;
    t.then([&](const CellBuffer&) {
         // The results file's directory fails to sync, twice.
         files.add_fault(fail_call(FsCall::SyncDirectory, 1, EIO, here));
         files.add_fault(fail_call(FsCall::SyncDirectory, 2, EIO, here));
     })
        .click(24, 62)  // *Save*
        .then([&](const CellBuffer& cells) {
            confirmed = text_at(cells, 9, 15, 50) == padded("FILE SAVED SUCCESSFULLY");
            EXPECT_EQ(text_at(cells, 9, 15, 50), padded("FILE SAVE FAILED"));
        })
        .enter()
        .escape()  // the silent save on leaving meets the second failed sync
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 50), padded("FILE SAVE FAILED"));
            journal_kept = std::filesystem::exists(state / "race-current.journal");
        })
        .enter()
        .click(6, 72)  // STOP: the race is over
        .escape();     // now the sync holds: saved, archived, ended
    EXPECT_EQ(session.run(), 0);
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(journal_kept) << "archived before a save had held";
    EXPECT_EQ(read_bytes(session.here("TALVORN.TXT")), "0005     00 10.0\r\n");
    EXPECT_FALSE(std::filesystem::exists(state / "race-current.journal"));
}

}  // namespace
}  // namespace talvorn::testing
