// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/finish_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::timer {
namespace {

ClockReading at(int minutes, int seconds_tenths) {
    return ClockReading{minutes, seconds_tenths};
}

FinishTable new_race(int start_bib, int end_bib) {
    FinishTable table;
    reset_for_new_race(table, start_bib, end_bib);
    return table;
}

// Gives 0 when no cell holds the bib, either because it is outside the range or because it has
// been used. Do not search for bib 0: empty cells hold 0, so the first of them would be found.
int cell_of_bib(const FinishTable& table, int bib) {
    for (int k = 1; k <= kGridCellCount; ++k) {
        if (table.cell(k).bib == bib) {
            return k;
        }
    }
    return 0;
}

// A click on the grid where the bib is drawn (its last character, to use the
// whole width of the cell); shows the bib's page first.
TableEffects click_bib(FinishTable& table, int bib) {
    const int k = cell_of_bib(table, bib);
    EXPECT_NE(k, 0) << "bib " << bib << " is not on the grid";
    // The page stays changed after the click. Tests about paging that depend on the page shown
    // call assign_bib with a screen place instead.
    table.grid_page = grid_page_of(k);
    const ScreenPosition where = grid_cell_position(k);
    return assign_bib(table, where.line, where.column + kGridCellWidth - 1);
}

// Slot i gets the time of i seconds.
void record_times(FinishTable& table, int count) {
    // Starts at one second because a zero reading is not recorded and would shift the slots. Slot
    // i matches i seconds only if the table had no times before.
    for (int i = 1; i <= count; ++i) {
        record_finish_time(table, reading_from_tenths(i * 10));
    }
}

// One number makes times beyond a minute easy to compare: slot 990 holds 16 minutes and 300
// tenths, so 16 * 600 + 300 = 9900.
int tenths_of(const FinishSlot& slot) {
    return slot.minutes * 600 + slot.seconds_tenths;
}

// May read past the last filled slot; an empty one gives 0, which lets a test check where the list
// ends.
std::vector<int> bibs_of(const FinishTable& table, int slots) {
    std::vector<int> out;
    for (int s = 1; s <= slots; ++s) {
        out.push_back(table.slot(s).bib);
    }
    return out;
}

TEST(ResetForNewRace, FillsTheGridFromTheRange) {
    struct Case {
        int start;
        int end;
        int last_cell;  // last cell holding a bib
        int last_bib;
    };
    // A range of 1 to 1000 is cut at cell 999. An end below the start, as in 700 to 600, still
    // puts the start bib into cell 1.
    const Case cases[] = {
        {1, 333, 333, 333}, {1, 400, 400, 400},     {1, 1000, 999, 999}, {500, 500, 1, 500},
        {700, 600, 1, 700}, {9990, 9999, 10, 9999}, {0, 5, 6, 5},        {9001, 9999, 999, 9999},
    };
    for (const Case& c : cases) {
        const FinishTable table = new_race(c.start, c.end);
        EXPECT_EQ(table.cell(c.last_cell).bib, c.last_bib) << c.start << "-" << c.end;
        // With 999 bibs the grid is full and there is no next cell to look at.
        if (c.last_cell < kGridCellCount) {
            EXPECT_EQ(table.cell(c.last_cell + 1).bib, 0) << c.start << "-" << c.end;
        }
        EXPECT_EQ(table.cell(1).bib, c.start) << c.start << "-" << c.end;
        EXPECT_EQ(table.next_time_slot, 1);
        EXPECT_EQ(table.next_bib_slot, 1);
        EXPECT_EQ(table.grid_page, 1);
        EXPECT_FALSE(table.change_pending);
    }
}

TEST(ResetForNewRace, GivesCellsTheirScreenPositions) {
    const FinishTable table = new_race(1, 400);
    EXPECT_EQ(table.cell(26).line, 1);
    EXPECT_EQ(table.cell(26).column, 5);
    EXPECT_EQ(table.cell(334).line, 1);
    EXPECT_EQ(table.cell(334).column, 1);
    EXPECT_EQ(table.cell(400).line, 17);
    EXPECT_EQ(table.cell(400).column, 9);
}

TEST(ResetForNewRace, ClearsEverythingOfTheRaceBefore) {
    FinishTable table = new_race(1, 333);
    // Leaves a trace in each part of the table that the reset has to clear: times, a bib, a used
    // cell, a pending change and another page.
    record_times(table, 3);
    click_bib(table, 5);
    pick_bib_for_change(table, 12);
    show_grid_page(table, 2);
    // The new range is shorter on purpose, so cells 51 and up must lose the bibs of the old one.
    reset_for_new_race(table, 1, 50);
    EXPECT_FALSE(table.slot(1).has_time());
    EXPECT_FALSE(table.slot(1).has_bib());
    EXPECT_EQ(table.cell(5).bib, 5);
    EXPECT_EQ(table.cell(51).bib, 0);
    EXPECT_FALSE(table.change_pending);
    EXPECT_EQ(table.grid_page, 1);
    EXPECT_EQ(table.times_top_slot, 0);
    EXPECT_EQ(table.bibs_top_slot, 0);
}

TEST(RecordFinishTime, StoresTheReadingInTheNextSlot) {
    FinishTable table = new_race(1, 333);
    const TableEffects first = record_finish_time(table, at(5, 123));
    EXPECT_TRUE(first.times_column);
    EXPECT_FALSE(first.bibs_column);
    record_finish_time(table, at(5, 123));  // a stopped clock records the same time again
    EXPECT_EQ(table.next_time_slot, 3);
    EXPECT_EQ(table.slot(1).minutes, 5);
    EXPECT_EQ(table.slot(1).seconds_tenths, 123);
    EXPECT_EQ(table.slot(2).seconds_tenths, 123);
    EXPECT_EQ(table.times_top_slot, 1);
}

TEST(RecordFinishTime, ZeroReadingIsNoFinish) {
    FinishTable table = new_race(1, 333);
    const TableEffects effects = record_finish_time(table, at(0, 0));
    // A zero reading is ignored silently: not even the bell is asked for.
    EXPECT_FALSE(effects.any());
    EXPECT_EQ(table.next_time_slot, 1);
    EXPECT_EQ(table.times_top_slot, 0);
}

TEST(DeleteTime, ElevenTimesThenTheTopRow) {
    FinishTable table = new_race(1, 333);
    record_times(table, 11);
    EXPECT_EQ(table.times_top_slot, 2);  // slots 2 to 11 on lines 12 to 21
    const TableEffects effects = delete_time(table, 12);
    EXPECT_TRUE(effects.times_column);
    EXPECT_EQ(table.next_time_slot, 11);
    // Ten times remain and fit on the ten rows, so the view slides back to slot 1.
    EXPECT_EQ(table.times_top_slot, 1);
    EXPECT_EQ(table.slot(1).seconds_tenths, 10);
    EXPECT_EQ(table.slot(2).seconds_tenths, 30);  // slot 3's time moved up
    EXPECT_EQ(table.slot(10).seconds_tenths, 110);
    EXPECT_FALSE(table.slot(11).has_time());
}

TEST(DeleteTime, LaterTimesMoveUpAndBibsStay) {
    FinishTable table = new_race(1, 333);
    record_times(table, 3);
    click_bib(table, 42);
    delete_time(table, 12);
    EXPECT_EQ(table.slot(1).seconds_tenths, 20);
    EXPECT_EQ(table.slot(2).seconds_tenths, 30);
    EXPECT_FALSE(table.slot(3).has_time());
    // The bib keeps its place while the time beside it changes from one second to two. Deleting a
    // time thus pairs later runners anew.
    EXPECT_EQ(table.slot(1).bib, 42);
    EXPECT_EQ(table.next_time_slot, 3);
    EXPECT_EQ(table.next_bib_slot, 2);
}

TEST(DeleteTime, KeepsAPendingChange) {
    FinishTable table = new_race(1, 333);
    record_times(table, 2);
    click_bib(table, 7);
    pick_bib_for_change(table, 12);
    // Removes the time of slot 2. The picked bib is in slot 1 of the other half, which this does
    // not move, so the pick remains valid.
    delete_time(table, 13);
    EXPECT_TRUE(table.change_pending);
    EXPECT_EQ(table.picked_slot, 1);
}

TEST(ResultsRows, RowsWithoutAnEntryDoNothing) {
    FinishTable table = new_race(1, 333);
    // Before the first entry of the race no row shows anything.
    for (int line = 12; line <= 21; ++line) {
        EXPECT_FALSE(delete_time(table, line).any()) << line;
        EXPECT_FALSE(delete_bib(table, line).any()) << line;
        EXPECT_FALSE(pick_bib_for_change(table, line).any()) << line;
    }
    record_times(table, 2);
    click_bib(table, 9);
    // A copy taken before the refused operations, to show that the next slots stay as they were.
    const FinishTable before = table;
    EXPECT_FALSE(delete_time(table, 14).any());
    EXPECT_FALSE(delete_bib(table, 13).any());
    EXPECT_FALSE(pick_bib_for_change(table, 13).any());
    EXPECT_FALSE(delete_time(table, 11).any());  // not a results row
    EXPECT_FALSE(delete_time(table, 22).any());
    EXPECT_EQ(table.next_time_slot, before.next_time_slot);
    EXPECT_EQ(table.next_bib_slot, before.next_bib_slot);
    EXPECT_FALSE(table.change_pending);
}

TEST(AssignBib, GridClickFillsTheNextBibSlotAndUsesTheCell) {
    FinishTable table = new_race(1, 333);
    const TableEffects effects = click_bib(table, 27);
    EXPECT_EQ(table.slot(1).bib, 27);
    // The slot remembers the cell so that the bib can go back there later. The range starts at 1,
    // so cell and bib numbers agree.
    EXPECT_EQ(table.slot(1).cell, 27);
    EXPECT_EQ(table.cell(27).bib, 0);
    EXPECT_EQ(table.next_bib_slot, 2);
    EXPECT_TRUE(effects.bibs_column);
    // The effects list the cells to draw again, with 0 for an unused entry.
    EXPECT_EQ(effects.grid_cells[0], 27);
    EXPECT_EQ(effects.grid_cells[1], 0);
    EXPECT_EQ(table.bibs_top_slot, 1);
    // The used cell does nothing when clicked again.
    const ScreenPosition where = grid_cell_position(27);
    // A used cell holds 0, so clicking it finds no bib and asks for no redraw.
    EXPECT_FALSE(assign_bib(table, where.line, where.column).any());
    EXPECT_EQ(table.next_bib_slot, 2);
}

TEST(AssignBib, OnlyTheGridRegionIsAGridClick) {
    FinishTable table = new_race(1, 333);
    EXPECT_FALSE(assign_bib(table, 9, 54).any());  // grid column 13 ends at line 8
    EXPECT_FALSE(assign_bib(table, 19, 54).any());
    EXPECT_EQ(table.next_bib_slot, 1);
    assign_bib(table, 8, 56);  // cell 333 at line 8, columns 53 to 56
    EXPECT_EQ(table.slot(1).bib, 333);
}

TEST(AssignBib, PositionsBeyondTheRangeDoNothing) {
    FinishTable table = new_race(1, 30);
    // Bibs 1 to 30 fill the first column and five lines of the second. The next place is inside
    // the grid region but its cell is empty.
    EXPECT_FALSE(assign_bib(table, 6, 5).any());  // cell 31
    EXPECT_EQ(table.next_bib_slot, 1);
}

// One way of answering a picked bib, with the state expected afterwards. Bib 27 is in the picked
// slot 4 at the start of each case.
struct ChangeCase {
    const char* what;
    bool by_unknown;  // else by grid bib 31
    int unknown_count;
    int slot4_bib;
    bool bib27_back;
    bool still_pending;
};

TEST(PickBibForChange, ReplacingThePickedBib) {
    // One unknown runner can replace the picked bib. A larger count cannot fit one slot, so it is
    // refused and the change stays pending.
    const ChangeCase cases[] = {
        {"grid bib 31", false, 0, 31, true, false},
        {"Unk1", true, 1, kUnknownRunnerBib, true, false},
        {"Unk2", true, 2, 27, false, true},
        {"Unk5", true, 5, 27, false, true},
    };
    for (const ChangeCase& c : cases) {
        FinishTable table = new_race(1, 333);
        for (int bib : {3, 8, 12, 27}) {
            click_bib(table, bib);
        }
        const TableEffects picked = pick_bib_for_change(table, 15);
        ASSERT_TRUE(picked.picked_bib) << c.what;
        ASSERT_TRUE(table.change_pending) << c.what;
        ASSERT_EQ(table.picked_slot, 4) << c.what;
        const TableEffects effects =
            c.by_unknown ? add_unknown_runners(table, c.unknown_count) : click_bib(table, 31);
        EXPECT_EQ(table.slot(4).bib, c.slot4_bib) << c.what;
        EXPECT_EQ(table.cell(27).bib == 27, c.bib27_back) << c.what;
        EXPECT_EQ(table.change_pending, c.still_pending) << c.what;
        EXPECT_EQ(table.next_bib_slot, 5) << c.what;  // no slot added
        EXPECT_EQ(bibs_of(table, 3), (std::vector<int>{3, 8, 12})) << c.what;
        if (c.bib27_back) {
            EXPECT_TRUE(effects.bibs_column) << c.what;
            // Looks for cell 27 anywhere in the list; the order of the entries is checked by the
            // next test.
            EXPECT_NE(std::find(effects.grid_cells.begin(), effects.grid_cells.end(), 27),
                      effects.grid_cells.end())
                << c.what;
        } else {
            EXPECT_FALSE(effects.any()) << c.what;
        }
    }
}

TEST(PickBibForChange, GridClickWhilePendingUsesTheNewCell) {
    FinishTable table = new_race(1, 333);
    for (int bib : {3, 8, 12, 27}) {
        click_bib(table, bib);
    }
    pick_bib_for_change(table, 15);
    const TableEffects effects = click_bib(table, 31);
    // The slot now points to the new cell. Left at 27, a later deletion would return bib 31 to the
    // wrong place.
    EXPECT_EQ(table.slot(4).cell, 31);
    EXPECT_EQ(table.cell(31).bib, 0);
    EXPECT_EQ(table.cell(27).bib, 27);
    EXPECT_EQ(effects.grid_cells[0], 27);  // drawn again
    EXPECT_EQ(effects.grid_cells[1], 31);  // turns white
}

TEST(PickBibForChange, LaterPickReplacesTheEarlierOne) {
    FinishTable table = new_race(1, 333);
    for (int bib : {3, 8, 12}) {
        click_bib(table, bib);
    }
    const TableEffects first = pick_bib_for_change(table, 12);
    // A first pick has no earlier highlight to remove, so the column need not be drawn again.
    EXPECT_FALSE(first.bibs_column);
    const TableEffects second = pick_bib_for_change(table, 14);
    EXPECT_TRUE(second.picked_bib);
    EXPECT_TRUE(second.bibs_column);  // the old highlight goes
    EXPECT_EQ(table.picked_slot, 3);
    // Only the later pick counts: bib 50 goes into slot 3, and slot 1 keeps bib 3.
    click_bib(table, 50);
    EXPECT_EQ(bibs_of(table, 3), (std::vector<int>{3, 8, 50}));
}

TEST(AddUnknownRunners, AddsTheCountAsBib9999) {
    FinishTable table = new_race(1, 333);
    click_bib(table, 1);
    const TableEffects effects = add_unknown_runners(table, 3);
    EXPECT_TRUE(effects.bibs_column);
    EXPECT_FALSE(effects.bell);
    EXPECT_EQ(bibs_of(table, 5), (std::vector<int>{1, 9999, 9999, 9999, 0}));
    // Unknown runners come from no cell, and 0 records that.
    EXPECT_EQ(table.slot(2).cell, 0);
    EXPECT_EQ(table.next_bib_slot, 5);
    click_bib(table, 2);
    EXPECT_EQ(table.slot(5).bib, 2);
}

TEST(DeleteBib, ReturnsTheBibAndMovesLaterBibsUp) {
    FinishTable table = new_race(1, 333);
    for (int bib : {3, 8, 12}) {
        click_bib(table, bib);
    }
    // Picks slot 3 first. The deletion below moves later bibs up, so the picked slot number would
    // no longer fit its bib; the change is therefore dropped.
    pick_bib_for_change(table, 14);
    const TableEffects effects = delete_bib(table, 12);
    EXPECT_TRUE(effects.bibs_column);
    EXPECT_EQ(effects.grid_cells[0], 3);
    EXPECT_EQ(table.cell(3).bib, 3);
    EXPECT_EQ(bibs_of(table, 3), (std::vector<int>{8, 12, 0}));
    // The cell numbers move up together with their bibs; otherwise a later deletion would return a
    // bib to another one's cell.
    EXPECT_EQ(table.slot(1).cell, 8);
    EXPECT_EQ(table.slot(2).cell, 12);
    EXPECT_EQ(table.slot(3).cell, 0);
    EXPECT_EQ(table.next_bib_slot, 3);
    EXPECT_FALSE(table.change_pending);
}

TEST(DeleteBib, UnknownRunnerReturnsNothing) {
    FinishTable table = new_race(1, 333);
    click_bib(table, 5);
    add_unknown_runners(table, 1);
    // Compares the complete grid afterwards, so a bib 9999 written into any cell would be noticed.
    const auto grid_before = table.grid;
    const TableEffects effects = delete_bib(table, 13);
    EXPECT_EQ(effects.grid_cells[0], 0);
    EXPECT_EQ(table.grid, grid_before);
    EXPECT_EQ(bibs_of(table, 2), (std::vector<int>{5, 0}));
}

TEST(GridPages, FourHundredBibs) {
    FinishTable table = new_race(1, 400);
    for (int k = 334; k <= 400; ++k) {
        EXPECT_EQ(table.cell(k).bib, k);
        EXPECT_EQ(grid_page_of(k), 2);
        // Each cell of page 2 is drawn where the cell 333 below it is drawn on page 1.
        EXPECT_EQ(grid_cell_position(k), grid_cell_position(k - 333)) << k;
    }
    EXPECT_FALSE(page_up(table).any());  // page 1 stays
    EXPECT_EQ(table.grid_page, 1);
    EXPECT_TRUE(page_down(table).grid_page);
    EXPECT_EQ(table.grid_page, 2);
    // The same place means cell 1 on page 1 and cell 333 + 1 = 334 here, so the click depends on
    // the page shown.
    assign_bib(table, 1, 1);
    EXPECT_EQ(table.slot(1).bib, 334);
    EXPECT_EQ(table.slot(1).cell, 334);
    // Page 3 can be shown although the range ends on page 2.
    EXPECT_TRUE(page_down(table).grid_page);
    EXPECT_EQ(table.grid_page, 3);
    EXPECT_FALSE(assign_bib(table, 1, 1).any());  // page 3 is empty
    EXPECT_FALSE(page_down(table).any());
    EXPECT_EQ(table.grid_page, 3);
    EXPECT_FALSE(show_grid_page(table, 4).any());
    EXPECT_EQ(table.grid_page, 3);
}

TEST(GridPages, ReturnedBibOfAnotherPageIsNotDrawnOnThePageShown) {
    FinishTable table = new_race(1, 400);
    click_bib(table, 5);
    pick_bib_for_change(table, 12);
    page_down(table);
    const TableEffects effects = assign_bib(table, 2, 1);  // bib 335 on page 2
    EXPECT_EQ(table.slot(1).bib, 335);
    EXPECT_EQ(table.cell(5).bib, 5);  // back in its cell, on page 1
    // The new cell comes first because the returned cell 5 is left out: drawing it now would put
    // bib 5 over page 2.
    EXPECT_EQ(effects.grid_cells[0], 335);
    EXPECT_EQ(effects.grid_cells[1], 0);
}

TEST(SpecialBibs, Bib9999InTheRangeIsNeverReturned) {
    FinishTable table = new_race(9990, 9999);
    click_bib(table, 9999);
    // Bib 9999 is in the range here and comes from cell 10, yet it has the same number as an
    // unknown runner. The number decides, not the cell, so deleting it leaves the cell empty.
    EXPECT_EQ(table.slot(1).bib, 9999);
    EXPECT_EQ(table.slot(1).cell, 10);
    delete_bib(table, 12);
    EXPECT_EQ(table.cell(10).bib, 0);
    click_bib(table, 9998);
    pick_bib_for_change(table, 12);
    click_bib(table, 9997);
    EXPECT_EQ(table.cell(9).bib, 9998);  // an ordinary bib goes back
}

TEST(SpecialBibs, ReplacedBib9999IsNotReturned) {
    FinishTable table = new_race(9990, 9999);
    click_bib(table, 9999);
    // The same rule has to hold when 9999 is replaced, which is a different path from deleting it.
    pick_bib_for_change(table, 12);
    click_bib(table, 9991);
    EXPECT_EQ(table.slot(1).bib, 9991);
    EXPECT_EQ(table.cell(10).bib, 0);
}

TEST(SpecialBibs, Bib0IsNeverAssignable) {
    FinishTable table = new_race(0, 5);
    // Cell 1 holds bib 0, which cannot be told from an empty cell, so the click does nothing. Bib
    // 1 is in cell 2, one line lower.
    EXPECT_FALSE(assign_bib(table, 1, 1).any());
    EXPECT_EQ(table.next_bib_slot, 1);
    assign_bib(table, 2, 1);
    EXPECT_EQ(table.slot(1).bib, 1);
}

TEST(SpecialBibs, ThousandBibRangeHoldsTheFirst999) {
    FinishTable table = new_race(1, 1000);
    EXPECT_EQ(cell_of_bib(table, 1000), 0);
    table.grid_page = 3;
    assign_bib(table, 8, 53);
    EXPECT_EQ(table.slot(1).bib, 999);
    EXPECT_EQ(table.slot(1).cell, 999);
}

TEST(FullTable, NoTimeBeyondSlot999) {
    FinishTable table = new_race(1, 333);
    record_times(table, kSlotCount);
    ASSERT_EQ(table.next_time_slot, kFullSlot);
    const FinishTable before = table;
    const TableEffects effects = record_finish_time(table, at(59, 1));
    // A full half rings the bell, unlike a zero reading, so that the lost finish is noticed.
    EXPECT_TRUE(effects.bell);
    EXPECT_FALSE(effects.times_column);
    EXPECT_EQ(table.next_time_slot, kFullSlot);
    EXPECT_EQ(table.slots, before.slots);
    // Deleting the last time of a full half empties slot 999.
    for (int i = 0; i < 9; ++i) {
        delete_time(table, 21);
    }
    EXPECT_EQ(table.next_time_slot, 991);
    EXPECT_FALSE(table.slot(991).has_time());
    EXPECT_EQ(tenths_of(table.slot(990)), 9900);
}

TEST(FullTable, DeletingTheTopTimeOfAFullHalfEmptiesSlot999) {
    FinishTable table = new_race(1, 333);
    record_times(table, kSlotCount);
    // The rows show slots 990 to 999. The nine later times move up by one, so slot 990 takes the
    // 991 seconds of its neighbour.
    delete_time(table, 12);  // slot 990
    EXPECT_EQ(table.next_time_slot, kSlotCount);
    EXPECT_FALSE(table.slot(kSlotCount).has_time());
    EXPECT_EQ(tenths_of(table.slot(990)), 9910);
    EXPECT_EQ(tenths_of(table.slot(998)), 9990);
}

TEST(FullTable, NoBibBeyondSlot999) {
    FinishTable table = new_race(1, 333);
    add_unknown_runners(table, 1);
    // One runner first and then steps of five give next slots 2, 7, 12 and so on up to 997, which
    // leaves fewer places than the next five need.
    while (table.next_bib_slot <= 996) {
        add_unknown_runners(table, 5);
    }
    ASSERT_EQ(table.next_bib_slot, 997);  // three slots left
    const TableEffects part = add_unknown_runners(table, 5);
    // Three of the five runners fit and are kept. The bell tells of the rest, so both effects are
    // set at once.
    EXPECT_TRUE(part.bell);
    EXPECT_TRUE(part.bibs_column);
    EXPECT_EQ(table.next_bib_slot, kFullSlot);
    EXPECT_EQ(table.slot(kSlotCount).bib, kUnknownRunnerBib);

    const FinishTable before = table;
    const TableEffects unknown = add_unknown_runners(table, 1);
    EXPECT_TRUE(unknown.bell);
    EXPECT_FALSE(unknown.bibs_column);
    const TableEffects grid = click_bib(table, 10);
    EXPECT_TRUE(grid.bell);
    EXPECT_EQ(grid.grid_cells[0], 0);
    // The refused click must not use up the cell, or bib 10 would be on neither the grid nor the
    // list.
    EXPECT_EQ(table.cell(10).bib, 10);
    EXPECT_EQ(table.next_bib_slot, kFullSlot);
    EXPECT_EQ(table.slots, before.slots);

    // A replacement needs no new slot and still works.
    pick_bib_for_change(table, 21);
    ASSERT_EQ(table.picked_slot, kSlotCount);
    const TableEffects change = click_bib(table, 10);
    EXPECT_FALSE(change.bell);
    EXPECT_EQ(table.slot(kSlotCount).bib, 10);
}

}  // namespace
}  // namespace talvorn::timer
