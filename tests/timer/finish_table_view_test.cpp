// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/finish_table_view.hpp"

#include <gtest/gtest.h>

#include <string>

#include "screen/attribute.hpp"
#include "screen/cell_buffer.hpp"
#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/screens/clock_view.hpp"

namespace talvorn::timer {
namespace {

using screen::CellBuffer;

// Something no view draws, to see what a drawing leaves alone.
constexpr screen::Attribute kUntouched = 0x11;

// Cells start with kUntouched so that a later check for that attribute shows a drawing never wrote
// there. The tests draw several times into one buffer without clearing it, so text left over from
// an earlier drawing would show up too.
CellBuffer untouched_screen() {
    CellBuffer cells;
    cells.clear(kUntouched);
    return cells;
}

// Text of a run of cells at a 1-based line and column.
std::string text(const CellBuffer& cells, int line, int column, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        // Tests count lines and columns from 1 as on the screen, while the buffer counts from 0,
        // hence the two subtractions. The cast to char is enough here because the views are
        // checked for digits, blanks and punctuation.
        out += static_cast<char>(cells.at(line - 1, column - 1 + i).character);
    }
    return out;
}

// True when every cell of the run has the attribute.
bool all_attribute(const CellBuffer& cells, int line, int column, int length,
                   screen::Attribute attribute) {
    for (int i = 0; i < length; ++i) {
        if (cells.at(line - 1, column - 1 + i).attribute != attribute) {
            return false;
        }
    }
    return true;
}

// Both ends of the range belong to the race: new_race(1, 333) has bibs 1 and 333 on the grid.
FinishTable new_race(int start_bib, int end_bib) {
    FinishTable table;
    reset_for_new_race(table, start_bib, end_bib);
    return table;
}

// Turns a cell number into its screen position and sends that through assign_bib, so the position
// is turned back into a cell on the page being shown. The table changes at once, but the screen
// changes when the caller passes the returned effects to apply. With a race starting at bib 1,
// cell and bib numbers agree.
TableEffects click_cell(FinishTable& table, int cell) {
    const ScreenPosition where = grid_cell_position(cell);
    return assign_bib(table, where.line, where.column);
}

TEST(ClockView, DrawsMinutesAndSecondsFields) {
    CellBuffer cells = untouched_screen();
    // The second field of a reading is tenths of a second within the minute: 73 is 7.3 seconds,
    // drawn with a leading zero as "07.3".
    draw_clock(ClockReading{3, 73}, cells);
    EXPECT_EQ(text(cells, 4, 68, 2), "03");
    EXPECT_EQ(text(cells, 4, 71, 4), "07.3");
    EXPECT_TRUE(all_attribute(cells, 4, 68, 2, screen::kBlackOnLightRed));
    EXPECT_TRUE(all_attribute(cells, 4, 71, 4, screen::kBlackOnLightRed));
    EXPECT_TRUE(all_attribute(cells, 4, 70, 1, kUntouched));  // the box's ":"
    EXPECT_TRUE(all_attribute(cells, 4, 67, 1, kUntouched));
    EXPECT_TRUE(all_attribute(cells, 4, 75, 1, kUntouched));
    // The second drawing must replace the digits of the first. 50 tenths give "05.0", and the
    // colon is added by the test because draw_clock leaves column 70 alone.
    draw_clock(ClockReading{63, 50}, cells);
    EXPECT_EQ(text(cells, 4, 68, 2) + ":" + text(cells, 4, 71, 4), "63:05.0");
}

TEST(GridView, DrawsThePageInAlternatingColours) {
    const FinishTable table = new_race(1, 333);
    CellBuffer cells = untouched_screen();
    draw_grid_page(table, cells);
    struct Case {
        int line;
        int column;
        const char* bib;
        screen::Attribute attribute;
    };
    const Case cases[] = {
        {1, 1, "   1", screen::kBlackOnLightRed}, {25, 1, "  25", screen::kBlackOnLightRed},
        {1, 5, "  26", screen::kGreyOnBlack},     {1, 9, "  51", screen::kBlackOnLightRed},
        {13, 29, " 188", screen::kGreyOnBlack},   {25, 49, " 325", screen::kBlackOnLightRed},
        {1, 53, " 326", screen::kGreyOnBlack},    {8, 53, " 333", screen::kGreyOnBlack},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(cells, c.line, c.column, 4), c.bib) << c.line << "," << c.column;
        EXPECT_TRUE(all_attribute(cells, c.line, c.column, 4, c.attribute))
            << c.line << "," << c.column;
    }
    // Below grid column 13's last cell the wide part of the area is blank white.
    EXPECT_EQ(text(cells, 9, 53, 4), "    ");
    EXPECT_TRUE(all_attribute(cells, 16, 53, 4, screen::kWhiteOnWhite));
    // Nothing outside the grid area.
    EXPECT_TRUE(all_attribute(cells, 17, 53, 28, kUntouched));
    EXPECT_TRUE(all_attribute(cells, 1, 57, 24, kUntouched));
}

TEST(GridView, AreaBeyondTheRangeAndEmptyPagesIsWhite) {
    FinishTable table = new_race(1, 30);
    CellBuffer cells = untouched_screen();
    draw_grid_page(table, cells);
    EXPECT_EQ(text(cells, 5, 5, 4), "  30");
    EXPECT_EQ(text(cells, 6, 5, 4), "    ");
    EXPECT_TRUE(all_attribute(cells, 6, 5, 52, screen::kWhiteOnWhite));
    // Page 3 lies past the end of a 30-bib race. The buffer still holds page 1, so blank cells
    // here show that drawing an empty page overwrites the old bibs instead of skipping them.
    show_grid_page(table, 3);
    draw_grid_page(table, cells);
    for (int line = 1; line <= 25; ++line) {
        // The grid area is not a rectangle: 14 strips of four cells on the first 16 lines, 13
        // strips below.
        const int width = line <= 16 ? 56 : 52;
        EXPECT_EQ(text(cells, line, 1, width), std::string(static_cast<std::size_t>(width), ' '))
            << line;
        EXPECT_TRUE(all_attribute(cells, line, 1, width, screen::kWhiteOnWhite)) << line;
    }
}

TEST(GridView, BibZeroIsNeverShown) {
    const FinishTable table = new_race(0, 3);
    CellBuffer cells = untouched_screen();
    draw_grid_page(table, cells);
    EXPECT_EQ(text(cells, 1, 1, 4), "    ");
    EXPECT_TRUE(all_attribute(cells, 1, 1, 4, screen::kWhiteOnWhite));
    EXPECT_EQ(text(cells, 2, 1, 4), "   1");
}

TEST(GridView, AssignedCellTurnsWhiteAndReturnedBibIsDrawnAgain) {
    FinishTable table = new_race(1, 333);
    CellBuffer cells = untouched_screen();
    draw_grid_page(table, cells);
    apply(click_cell(table, 27), table, cells);  // line 2, column 5
    EXPECT_EQ(text(cells, 2, 5, 4), "    ");
    EXPECT_TRUE(all_attribute(cells, 2, 5, 4, screen::kWhiteOnWhite));
    apply(pick_bib_for_change(table, 12), table, cells);
    apply(click_cell(table, 31), table, cells);  // line 6, column 5
    EXPECT_EQ(text(cells, 2, 5, 4), "  27");
    EXPECT_TRUE(all_attribute(cells, 2, 5, 4, screen::kGreyOnBlack));
    EXPECT_TRUE(all_attribute(cells, 6, 5, 4, screen::kWhiteOnWhite));
    EXPECT_EQ(text(cells, 12, 72, 8), "  1   31");
}

TEST(GridView, BibReturnedToAnotherPageShowsWhenThatPageIsShown) {
    FinishTable table = new_race(1, 400);
    CellBuffer cells = untouched_screen();
    draw_grid_page(table, cells);
    apply(click_cell(table, 5), table, cells);
    apply(pick_bib_for_change(table, 12), table, cells);
    // The pick made on page 1 must survive the page change, since the replacement bib is chosen on
    // page 2.
    apply(page_down(table), table, cells);
    EXPECT_EQ(text(cells, 5, 1, 4), " 338");  // cell 338 where cell 5 sits on page 1
    apply(click_cell(table, 334 + 10), table, cells);
    EXPECT_EQ(text(cells, 5, 1, 4), " 338");  // bib 5 went back, but not onto page 2
    EXPECT_EQ(text(cells, 11, 1, 4), "    ");
    // Page 1 is drawn from the table, which already has bib 5 back, so the return needs no drawing
    // of its own while page 2 is up.
    apply(page_up(table), table, cells);
    EXPECT_EQ(text(cells, 5, 1, 4), "   5");
    EXPECT_TRUE(all_attribute(cells, 5, 1, 4, screen::kBlackOnLightRed));
}

TEST(ResultsView, NothingBeforeTheFirstEntry) {
    const FinishTable table = new_race(1, 333);
    CellBuffer cells = untouched_screen();
    draw_times_column(table, cells);
    draw_bibs_column(table, cells);
    // Each column is ten lines high: times in columns 60 to 70, bibs in 72 to 79. Empty lines are
    // still painted green, and the gap at column 71 and the edge at column 80 must stay as they
    // were.
    for (int line = 12; line <= 21; ++line) {
        EXPECT_EQ(text(cells, line, 60, 11), std::string(11, ' '));
        EXPECT_TRUE(all_attribute(cells, line, 60, 11, screen::kWhiteOnGreen));
        EXPECT_TRUE(all_attribute(cells, line, 71, 1, kUntouched));  // between the columns
        EXPECT_EQ(text(cells, line, 72, 8), std::string(8, ' '));
        EXPECT_TRUE(all_attribute(cells, line, 72, 8, screen::kWhiteOnGreen));
        EXPECT_TRUE(all_attribute(cells, line, 80, 1, kUntouched));
    }
    EXPECT_TRUE(all_attribute(cells, 11, 60, 20, kUntouched));
    EXPECT_TRUE(all_attribute(cells, 22, 60, 20, kUntouched));
}

TEST(ResultsView, TimesColumnShowsTheLastTen) {
    FinishTable table = new_race(1, 333);
    CellBuffer cells = untouched_screen();
    for (int i = 1; i <= 6; ++i) {
        apply(record_finish_time(table, ClockReading{12, 300 + i}), table, cells);
    }
    apply(record_finish_time(table, ClockReading{12, 345}), table, cells);
    // The seventh entry is on the seventh line, 12 + 6 = 18, as long as ten or fewer times exist.
    EXPECT_EQ(text(cells, 18, 60, 11), "  7 12:34.5");
    EXPECT_EQ(text(cells, 19, 60, 11), std::string(11, ' '));
    for (int i = 8; i <= 11; ++i) {
        // Entries keep the order in which they were recorded, so times smaller than the seventh
        // still come after it. With 11 entries the column scrolls by one and starts at entry 2.
        apply(record_finish_time(table, ClockReading{0, 73}), table, cells);
    }
    EXPECT_EQ(text(cells, 12, 60, 11), "  2 12:30.2");
    EXPECT_EQ(text(cells, 17, 60, 11), "  7 12:34.5");
    EXPECT_EQ(text(cells, 21, 60, 11), " 11 00:07.3");
    EXPECT_TRUE(all_attribute(cells, 21, 60, 11, screen::kWhiteOnGreen));
    apply(delete_time(table, 12), table, cells);
    EXPECT_EQ(text(cells, 12, 60, 11), "  1 12:30.1");
    EXPECT_EQ(text(cells, 13, 60, 11), "  2 12:30.3");
    EXPECT_EQ(text(cells, 21, 60, 11), " 10 00:07.3");
}

TEST(ResultsView, BibsColumnWithUnknownRunnersAndHighlight) {
    FinishTable table = new_race(1, 333);
    CellBuffer cells = untouched_screen();
    apply(click_cell(table, 27), table, cells);
    // Three unknown runners fill places 2 to 4, each shown as 9999, right after the known bib.
    apply(add_unknown_runners(table, 3), table, cells);
    EXPECT_EQ(text(cells, 12, 72, 8), "  1   27");
    EXPECT_EQ(text(cells, 13, 72, 8), "  2 9999");
    EXPECT_EQ(text(cells, 15, 72, 8), "  4 9999");
    EXPECT_EQ(text(cells, 16, 72, 8), std::string(8, ' '));
    EXPECT_TRUE(all_attribute(cells, 12, 72, 8, screen::kWhiteOnGreen));

    apply(pick_bib_for_change(table, 12), table, cells);
    // The highlight covers the four cells of the bib; the place number in columns 72 to 75 keeps
    // its colour.
    EXPECT_TRUE(all_attribute(cells, 12, 72, 4, screen::kWhiteOnGreen));
    EXPECT_TRUE(all_attribute(cells, 12, 76, 4, screen::kBlackOnLightRed));
    EXPECT_EQ(text(cells, 12, 76, 4), "  27");

    apply(pick_bib_for_change(table, 14), table, cells);  // the later pick replaces it
    EXPECT_TRUE(all_attribute(cells, 12, 76, 4, screen::kWhiteOnGreen));
    EXPECT_TRUE(all_attribute(cells, 14, 76, 4, screen::kBlackOnLightRed));

    apply(delete_bib(table, 13), table, cells);
    EXPECT_EQ(text(cells, 14, 72, 8), "  3 9999");
    EXPECT_EQ(text(cells, 15, 72, 8), std::string(8, ' '));
    for (int line = 12; line <= 21; ++line) {
        EXPECT_TRUE(all_attribute(cells, line, 72, 8, screen::kWhiteOnGreen)) << line;
    }
}

TEST(ResultsView, WholeRedrawKeepsAPendingHighlight) {
    FinishTable table = new_race(1, 333);
    CellBuffer cells = untouched_screen();
    apply(click_cell(table, 4), table, cells);
    apply(click_cell(table, 5), table, cells);
    // The effects are dropped on purpose, so no highlight has been drawn yet. The one found below
    // can come only from the pick stored in the table, as draw_bibs_column reads it.
    pick_bib_for_change(table, 13);
    draw_bibs_column(table, cells);
    EXPECT_TRUE(all_attribute(cells, 13, 76, 4, screen::kBlackOnLightRed));
    EXPECT_TRUE(all_attribute(cells, 12, 76, 4, screen::kWhiteOnGreen));
}

}  // namespace
}  // namespace talvorn::timer
