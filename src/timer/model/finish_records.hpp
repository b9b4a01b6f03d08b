// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "timer/model/finish_table.hpp"
#include "timer/model/race_clock.hpp"

namespace talvorn::timer {

// The results panel: ten rows on lines 12 to 21.
inline constexpr int kPanelFirstLine = 12;
inline constexpr int kPanelRows = 10;
inline constexpr int kFullSlot = kSlotCount + 1;  // next slot value of a full half

// What an operation changed on screen, for the caller to redraw. Operations
// never draw; finish_table_view's apply() draws exactly these regions.
struct TableEffects {
    bool grid_page = false;  // the whole grid area of the page shown
    std::array<int, 2>
        grid_cells{};  // cells (1 to 999) to redraw, 0 = none; only on the page shown
    bool times_column = false;
    bool bibs_column = false;
    bool picked_bib = false;  // the highlight of the picked bib
    bool bell = false;        // input refused because its half of the table is full

    bool any() const {
        return grid_page || grid_cells[0] != 0 || grid_cells[1] != 0 || times_column ||
               bibs_column || picked_bib || bell;
    }
};

// Empties the table and fills the grid from start_bib upwards: bibs start to end,
// at most the first 999, and start alone when it is not below end.
void reset_for_new_race(FinishTable& table, int start_bib, int end_bib);

// Shows page 1 to 3 (other pages are ignored).
TableEffects show_grid_page(FinishTable& table, int page);
// The page before / after the one shown; nothing at page 1 / page 3.
TableEffects page_up(FinishTable& table);
TableEffects page_down(FinishTable& table);

// Stores a clock reading in the next time slot; a reading of 00:00.0 is not a finish.
TableEffects record_finish_time(FinishTable& table, ClockReading reading);

// A click at a place of the grid region: the cell's bib goes to the next bib slot,
// or replaces the picked bib while a change is pending. A used cell does nothing.
TableEffects assign_bib(FinishTable& table, int line, int column);

// "Unk1" to "Unk5": adds `count` unknown runners; while a change is pending only a
// count of 1 acts, and makes the picked bib an unknown runner.
TableEffects add_unknown_runners(FinishTable& table, int count);

// Left click on a bibs column row (line 12 to 21).
TableEffects pick_bib_for_change(FinishTable& table, int line);
// Right or middle click on a times column row.
TableEffects delete_time(FinishTable& table, int line);
// Right or middle click on a bibs column row.
TableEffects delete_bib(FinishTable& table, int line);

// The same operations in race terms: a grid cell, a slot. The line-based ones
// above turn a click into these; the race changes call these directly.
// The cell's bib goes to the next bib slot (nothing for an empty cell).
TableEffects assign_cell(FinishTable& table, int cell);
// The slot's bib is replaced by the cell's bib (cell 0: an unknown runner);
// the old bib goes back to the grid. Ends a pending change.
TableEffects replace_bib(FinishTable& table, int slot, int cell);
TableEffects pick_slot(FinishTable& table, int slot);
TableEffects delete_time_at(FinishTable& table, int slot);
TableEffects delete_bib_at(FinishTable& table, int slot);

// The slot a results row shows (line 12 to 21), or 0 when the row shows no entry.
int time_slot_on_line(const FinishTable& table, int line);
int bib_slot_on_line(const FinishTable& table, int line);
// The slot a pending change would replace; 0 when no change is pending or
// its slot no longer holds a bib.
int change_target(const FinishTable& table);

// The slot that a results column shows first when its next slot is `next_slot`.
int top_slot_for(int next_slot);

// Highest slot holding a time or a bib; 0 when nothing has been recorded.
int last_filled_slot(const FinishTable& table);

}  // namespace talvorn::timer
