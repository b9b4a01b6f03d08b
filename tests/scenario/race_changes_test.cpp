// SPDX-License-Identifier: GPL-3.0-or-later
// The race changes of the timing screen as the journal keeps them: whatever
// the operator did, the journal replays to the race the screen showed; a
// SPACE, a START or a STOP made while the loop was blocked counts from its
// press; undo from the keyboard.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/journal_store.hpp"
#include "print/print_module.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/journal/journal_reading.hpp"
#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;
using screen::InputEvent;
using screen::MouseInput;

constexpr std::int64_t kSecond = 1'000'000;

// A print system that holds the loop for a given time on the manual clock
// at the first call of each job, as a stopped scheduler or a slow render
// would; with `dies`, the program is killed while it waits.
class StallingPrinter final : public print::PrintModule {
  public:
    StallingPrinter(platform::ManualClock& clock, std::int64_t stall_us, bool dies)
        : clock_(clock), stall_us_(stall_us), dies_(dies) {}
    int call(print::PrintRequest& /*request*/) override {
        if (!stalled_) {
            stalled_ = true;
            clock_.advance_us(stall_us_);
            if (dies_) {
                throw screen::ScriptExhausted();  // kill -9 in the middle of the wait
            }
        }
        return 0;
    }

  private:
    platform::ManualClock& clock_;
    std::int64_t stall_us_;
    bool dies_;
    bool stalled_ = false;
};

void stall_printing(HeadlessSession& session, std::int64_t stall_us, bool dies = false) {
    session.services.make_print_module = [&session, stall_us, dies] {
        return std::make_unique<StallingPrinter>(session.clock, stall_us, dies);
    };
}

std::vector<InputEvent> click_at(int line, int column) {
    return {InputEvent::of_mouse(MouseInput{screen::kButton1Down, line - 1, column - 1}),
            InputEvent::of_mouse(MouseInput{0, line - 1, column - 1})};
}

std::optional<timer::ReplayedRace> journal_of(const HeadlessSession& session) {
    platform::JournalStore store(session.services.journal_directory);
    std::string text;
    if (store.read_unfinished(text) != platform::JournalStatus::Ok) {
        return std::nullopt;
    }
    return timer::replay_journal(text);
}

bool same_race(timer::FinishTable a, timer::FinishTable b) {
    a.grid_page = b.grid_page = 1;
    return a == b;
}

void click_bib(screen::HeadlessTerminal& terminal, int bib) {
    const auto at = timer::grid_cell_position(bib);
    terminal.click(at.line, at.column);
}

// Every kind of change, some under a pop-up, then a kill: the journal holds
// exactly the race the program had.
TEST(RaceChanges, TheJournalReplaysToTheRaceTheScreenShowed) {
    HeadlessSession session;
    auto& t = session.terminal;
    begin_race(t).click(6, 66);  // START
    for (int runner = 1; runner <= 8; ++runner) {
        t.advance_hundredths(413).space();
        click_bib(t, 20 + runner);
    }
    t.click(24, 62)  // *Save*: a SPACE under its confirmation
        .advance_hundredths(250)
        .space()
        .enter()
        .click(21, 54)     // Unk3
        .click(13, 77, 2)  // delete the bib of the second row
        .click(14, 65, 3)  // delete the time of the third row
        .click(12, 77)     // pick the first bib
        .advance_hundredths(50);
    click_bib(t, 90);  // replaces it
    t.type("\x1a")     // Ctrl-Z: 90 back to 21
        .click(6, 72)  // STOP
        .advance_hundredths(900)
        .click(4, 69)     // a minute up
        .click(4, 72, 2)  // a second down
        .then([](const CellBuffer&) {});
    EXPECT_FALSE(session.run().has_value());
    const auto& state = session.program().state();
    const auto replayed = journal_of(session);
    ASSERT_TRUE(replayed.has_value());
    EXPECT_TRUE(same_race(replayed->table, state.table));
    EXPECT_EQ(replayed->corrections, state.corrections);
    EXPECT_EQ(replayed->lines_unread, 0);
    EXPECT_FALSE(replayed->clock.running);
    EXPECT_EQ(replayed->clock.reading, state.race_clock.read());
    // The race was what the script says.
    EXPECT_EQ(state.table.next_time_slot, 9);  // nine SPACEs, one time deleted
    EXPECT_EQ(state.table.slot(3).seconds_tenths, 165);
    EXPECT_EQ(state.table.next_bib_slot, 11);  // eight, three unknown, one deleted
    EXPECT_EQ(state.table.slot(1).bib, 21);
    EXPECT_EQ(state.table.slot(3).bib, 24);                             // 23 was deleted
    EXPECT_EQ(state.race_clock.read(), (timer::ClockReading{1, 350}));  // STOP at 00:36.5
}

TEST(RaceChanges, UndoKeysPutBackTheLastCorrections) {
    HeadlessSession session;
    auto& t = session.terminal;
    begin_race(t).click(6, 66);
    for (int runner = 1; runner <= 3; ++runner) {
        t.advance_hundredths(500).space();
        click_bib(t, runner);
    }
    const auto cell2 = timer::grid_cell_position(2);
    t.click(13, 65, 2)     // the time of place 2
        .click(13, 77, 2)  // the bib of place 2: 2 goes back to the grid
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 13, 60, 20), "  2 00:15.0   2    3");
            EXPECT_EQ(text_at(cells, cell2.line, cell2.column, 4), "   2");
        })
        .type("u")
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 13, 72, 8), "  2    2");
            EXPECT_EQ(attribute_at(cells, cell2.line, cell2.column), screen::kWhiteOnWhite);
        })
        .type("\x1a")
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 13, 60, 11), "  2 00:10.0");
            EXPECT_EQ(text_at(cells, 14, 60, 11), "  3 00:15.0");
        })
        .type("U")  // nothing left: the bell
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.terminal.bells(), 1);
    EXPECT_EQ(session.program().state().table.next_time_slot, 4);
}

// The print system holds the loop for 5 s; a SPACE pressed 1 s in is
// recorded at its press, not when the loop comes back.
TEST(RaceChanges, ASpaceDuringAPrinterStallIsRecordedAtItsPress) {
    HeadlessSession session;
    stall_printing(session, 5 * kSecond);
    const std::int64_t gun = session.clock.monotonic_us();
    begin_race(session.terminal)
        .click(6, 66)
        .advance_hundredths(1000)
        .click(25, 61)  // *Print* at 00:10.0: the loop waits 5 s
        .space_at(gun + 11 * kSecond + 30'000)
        .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 12, 60, 11), "  1 00:11.0"); })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    const auto& slot = session.program().state().table.slot(1);
    EXPECT_EQ(slot.minutes * 600 + slot.seconds_tenths, 110);
}

// Killed while the loop is blocked: the SPACE never reached the screen, yet
// its arrival is in the journal and recovery records it at its press.
TEST(RaceChanges, ASpaceTheLoopNeverTookSurvivesAKill) {
    HeadlessSession crashed;
    stall_printing(crashed, 5 * kSecond, true);
    const std::int64_t gun = crashed.clock.monotonic_us();
    begin_race(crashed.terminal)
        .click(6, 66)
        .advance_hundredths(1000)
        .space()
        .click(25, 61)
        .space_at(gun + 12 * kSecond + 470'000);
    EXPECT_FALSE(crashed.run().has_value());
    EXPECT_EQ(crashed.program().state().table.next_time_slot, 2);  // the screen had one
    // The stall lasts 5 s of the manual clock but no real time: give the
    // arrival writer the moment it would have had before the kill.
    crashed.program().state().journal->write_arrivals();
    const auto replayed = journal_of(crashed);
    ASSERT_TRUE(replayed.has_value());
    EXPECT_EQ(replayed->arrivals_recorded, 1);
    ASSERT_EQ(replayed->table.next_time_slot, 3);  // the first SPACE once, and the second
    EXPECT_EQ(replayed->table.slot(1).seconds_tenths, 100);
    EXPECT_EQ(replayed->table.slot(2).seconds_tenths, 124);

    HeadlessSession restarted;
    restarted.services.journal_directory = crashed.services.journal_directory;
    restarted.clock.advance_us(crashed.clock.monotonic_us() - restarted.clock.monotonic_us());
    restarted.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 10, 15, 18), "2 TIMES 0 BIBS FRO");
        })
        .click(14, 31)  // * YES *
        .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 13, 60, 11), "  2 00:12.4"); })
        .escape();
    ASSERT_TRUE(restarted.run().has_value());
}

// START and STOP clicked while the loop was blocked count from their clicks.
TEST(RaceChanges, StartAndStopDuringAStallCountFromTheirClicks) {
    HeadlessSession session;
    stall_printing(session, 5 * kSecond);
    const std::int64_t at = session.clock.monotonic_us();
    begin_race(session.terminal)
        .click(25, 61)  // *Print*: the loop waits 5 s
        .arrive_at(at + 1 * kSecond, click_at(6, 66))
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 4, 68, 7), "00:04.0");  // START 1 s into the wait
        })
        .advance_hundredths(600)  // 00:10.0
        .click(25, 61)
        .arrive_at(at + 12 * kSecond + 500'000, click_at(6, 72))
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 4, 68, 7), "00:11.5");  // STOP 1.5 s into the wait
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().race_clock.read(), (timer::ClockReading{0, 115}));
}

// Each finish and each bib reaches the disk (the journal's data sync) before
// the screen shows it.
TEST(RaceChanges, EveryChangeIsSyncedBeforeItIsShown) {
    FaultInjectingFileSystem files;
    HeadlessSession session(&files);
    int syncs = 0;
    auto note_syncs = [&](const CellBuffer&) { syncs = files.calls(FsCall::DataSync); };
    begin_race(session.terminal).click(6, 66);
    for (int runner = 1; runner <= 4; ++runner) {
        session.terminal.advance_hundredths(300)
            .then(note_syncs)
            .space()
            .then([&, runner](const CellBuffer& cells) {
                EXPECT_EQ(text_at(cells, 11 + runner, 60, 3), "  " + std::to_string(runner));
                EXPECT_GT(files.calls(FsCall::DataSync), syncs) << "time " << runner;
                syncs = files.calls(FsCall::DataSync);
            });
        click_bib(session.terminal, runner);
        session.terminal.then([&, runner](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 11 + runner, 76, 4), "   " + std::to_string(runner));
            EXPECT_GT(files.calls(FsCall::DataSync), syncs) << "bib " << runner;
        });
    }
    session.terminal.escape();
    ASSERT_TRUE(session.run().has_value());
}

}  // namespace
}  // namespace talvorn::testing
