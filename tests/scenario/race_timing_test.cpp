// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/headless_session.hpp"
#include "support/race_log.hpp"
#include "support/race_script.hpp"
#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

// The screen cell where a bib of the default range 1 to 333 is drawn.
timer::ScreenPosition cell_of_bib(int bib) {
    return timer::grid_cell_position(bib);
}

TEST(RaceTiming, ShortRaceShowsTimesAndBibsInThePanel) {
    HeadlessSession session;
    begin_race(session.terminal)
        .click(6, 66)  // START
        .advance_hundredths(12345)
        .space()
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 12, 60, 11), "  1 02:03.4");
            EXPECT_EQ(attribute_at(cells, 12, 60), 0x2F);
        })
        .advance_hundredths(50)
        .space();
    const auto bib27 = cell_of_bib(27);
    const auto bib31 = cell_of_bib(31);
    session.terminal.click(bib27.line, bib27.column)
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 12, 72, 8), "  1   27");
            // The used cell turns white on white.
            EXPECT_EQ(text_at(cells, bib27.line, bib27.column, 4), "    ");
            EXPECT_EQ(attribute_at(cells, bib27.line, bib27.column), 0xFF);
        })
        .click(21, 54)  // Unk3
        .click(bib31.line, bib31.column)
        .click(6, 72)  // STOP
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 13, 60, 11), "  2 02:03.9");
            EXPECT_EQ(text_at(cells, 13, 72, 8), "  2 9999");
            EXPECT_EQ(text_at(cells, 15, 72, 8), "  4 9999");
            EXPECT_EQ(text_at(cells, 16, 72, 8), "  5   31");
            EXPECT_EQ(text_at(cells, 4, 68, 2), "02");
            EXPECT_EQ(text_at(cells, 4, 71, 4), "03.9");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    const auto& table = session.program().state().table;
    EXPECT_EQ(table.next_time_slot, 3);
    EXPECT_EQ(table.next_bib_slot, 6);
    EXPECT_EQ(table.slot(1).minutes, 2);
    EXPECT_EQ(table.slot(1).seconds_tenths, 34);
}

TEST(RaceTiming, SpaceAtZeroRecordsNothingAndAStoppedClockRecordsWhatItShows) {
    HeadlessSession session;
    begin_race(session.terminal).space();
    // 03:25.4 set on a stopped clock: three clicks on the minutes units, two on
    // the seconds tens, five on the seconds units; tenths come from running.
    session.terminal.click(4, 69).click(4, 69).click(4, 69);
    session.terminal.click(4, 71).click(4, 71);
    for (int i = 0; i < 5; ++i) {
        session.terminal.click(4, 72);
    }
    session.terminal.click(6, 66).advance_hundredths(45).click(6, 72).space().space().escape();
    ASSERT_TRUE(session.run().has_value());
    const auto& table = session.program().state().table;
    ASSERT_EQ(table.next_time_slot, 3);
    EXPECT_EQ(table.slot(1).minutes, 3);
    EXPECT_EQ(table.slot(1).seconds_tenths, 254);
    EXPECT_EQ(table.slot(2).seconds_tenths, 254);
}

TEST(RaceTiming, CorrectionsInTheResultsPanel) {
    HeadlessSession session;
    begin_race(session.terminal).click(6, 66);
    for (int i = 1; i <= 3; ++i) {
        session.terminal.advance_hundredths(1000).space();
    }
    const auto b5 = cell_of_bib(5);
    const auto b6 = cell_of_bib(6);
    const auto b7 = cell_of_bib(7);
    session.terminal.click(b5.line, b5.column).click(b6.line, b6.column);
    session.terminal.click(12, 65, 2);  // right click: delete the time of place 1
    session.terminal
        .click(13, 77, 1)  // pick the bib of place 2
        .then([](const CellBuffer& cells) { EXPECT_EQ(attribute_at(cells, 13, 76), 0xC0); })
        .click(b7.line, b7.column)  // replaces it with 7; 6 goes back to the grid
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 13, 72, 8), "  2    7");
            EXPECT_EQ(text_at(cells, b6.line, b6.column, 4), "   6");
            EXPECT_EQ(text_at(cells, 12, 60, 11), "  1 00:20.0");
            EXPECT_EQ(text_at(cells, 14, 60, 11), "           ");
        })
        .click(12, 77, 3)  // middle click: delete the bib of place 1
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 12, 72, 8), "  1    7");
            EXPECT_EQ(text_at(cells, b5.line, b5.column, 4), "   5");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
}

TEST(RaceTiming, PagingTheGridAndAFullTableRingsTheBell) {
    HeadlessSession session;
    begin_race(session.terminal)
        .click(25, 54)  // PgDn
        .then([](const CellBuffer& cells) {
            // Page 2 of the default range holds no bibs: an empty white area.
            EXPECT_EQ(attribute_at(cells, 1, 1), 0xFF);
            EXPECT_EQ(text_at(cells, 1, 1, 4), "    ");
        })
        .click(24, 54)  // PgUp
        .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 1, 1, 4), "   1"); })
        .click(24, 54)  // PgUp on page 1 does nothing
        .click(6, 66)
        .advance_hundredths(100);
    for (int i = 0; i < 1000; ++i) {
        session.terminal.space();
    }
    session.terminal.escape();
    ASSERT_TRUE(session.run().has_value());
    const auto& table = session.program().state().table;
    EXPECT_EQ(table.next_time_slot, 1000);
    EXPECT_EQ(session.terminal.bells(), 1);
}

struct ReplayCase {
    const char* log;
};

class WholeRaceReplay : public ::testing::TestWithParam<ReplayCase> {};

// Each logged finish: the clock runs to the finish time, SPACE, a click on the bib.
TEST_P(WholeRaceReplay, EveryFinishIsRecordedAgainstItsBib) {
    const auto log = read_race_log(fixtures_dir() / "races" / GetParam().log);
    HeadlessSession session;
    begin_race(session.terminal).click(6, 66);
    // Each SPACE comes 0.03 s after its finish second: the recorded tenth is truncated.
    std::int64_t now_hundredths = 0;
    for (const LoggedFinish& finish : log) {
        const std::int64_t at_finish = finish.tenths * 10 + 3;
        session.terminal.advance_hundredths(at_finish - now_hundredths);
        now_hundredths = at_finish;
        session.terminal.space();
        const auto at = cell_of_bib(finish.bib);
        session.terminal.click(at.line, at.column);
    }
    session.terminal.escape();
    ASSERT_TRUE(session.run().has_value());
    const auto& table = session.program().state().table;
    ASSERT_EQ(table.next_time_slot, static_cast<int>(log.size()) + 1);
    ASSERT_EQ(table.next_bib_slot, static_cast<int>(log.size()) + 1);
    for (std::size_t i = 0; i < log.size(); ++i) {
        const auto& slot = table.slot(static_cast<int>(i) + 1);
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(slot.bib, log[i].bib);
        EXPECT_EQ(slot.minutes * 600 + slot.seconds_tenths, log[i].tenths);
    }
}

INSTANTIATE_TEST_SUITE_P(RealRaces, WholeRaceReplay,
                         ::testing::Values(ReplayCase{"giffordtown-2025.tsv"},
                                           ReplayCase{"cupar-5-2026.tsv"},
                                           ReplayCase{"strath-blebo-2025.tsv"}),
                         ::talvorn::testing::CaseName{});

}  // namespace
}  // namespace talvorn::testing
