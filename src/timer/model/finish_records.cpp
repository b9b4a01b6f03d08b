// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/finish_records.hpp"

#include <algorithm>

#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/slot_columns.hpp"

namespace talvorn::timer {

namespace {

// Records finish times and bibs in the two halves of the table, and reports what the caller must
// redraw. Calls that take a screen line or position turn it into a slot or cell and pass it on to
// the calls that change the table. Each half is a run from slot 1 that ends just before its
// next-slot counter, so deletions close the gap. Assigning a bib empties its grid cell, and
// deleting or replacing it fills the cell again, unless it is the unknown runner's number.
void note_cell(TableEffects& effects, int cell) {
    // Two entries are enough: replace_bib touches the most cells, one given back and one taken. A
    // cell already noted is not entered twice.
    for (int& c : effects.grid_cells) {
        if (c == 0 || c == cell) {
            c = cell;
            return;
        }
    }
}

// Call this after next_time_slot has changed, since the first row shown is worked out from it.
void redraw_times(FinishTable& table, TableEffects& effects) {
    table.times_top_slot = top_slot_for(table.next_time_slot);
    effects.times_column = true;
}

void redraw_bibs(FinishTable& table, TableEffects& effects) {
    table.bibs_top_slot = top_slot_for(table.next_bib_slot);
    effects.bibs_column = true;
}

// Moves one column's entries after slot s up by one, down to the first slot
// that holds none; when the column ran to the last slot, that slot is emptied.
void close_up(FinishTable& table, int s, bool (FinishSlot::*holds)() const,
              void (*move_up)(FinishSlot&, const FinishSlot&)) {
    int i = s;
    for (; i < kSlotCount; ++i) {
        const FinishSlot& next = table.slot(i + 1);
        move_up(table.slot(i), next);
        // The check comes after the move, so the empty entry is copied too and clears the old last
        // one: deleting slot 3 of 5 moves 4 to 3, 5 to 4 and the empty slot 6 to 5.
        if (!(next.*holds)()) {
            return;
        }
    }
    move_up(table.slot(kSlotCount), FinishSlot{});
}

// Puts a slot's bib back into the cell it came from. Bib 9999 stands for an
// unknown runner, even when the range held it, and never goes back.
void give_back_to_grid(FinishTable& table, const FinishSlot& slot, TableEffects& effects) {
    if (slot.bib == kUnknownRunnerBib || slot.cell < 1 || slot.cell > kGridCellCount) {
        return;
    }
    table.cell(slot.cell).bib = slot.bib;
    // The cell is filled on whichever page it lies, but only a cell on the page shown needs
    // drawing.
    if (grid_page_of(slot.cell) == table.grid_page) {
        note_cell(effects, slot.cell);
    }
}

// The slot shown on a results row, or 0 when the row shows no entry.
int slot_on_row(int top_slot, int next_slot, int line) {
    if (top_slot < 1 || line < kPanelFirstLine || line >= kPanelFirstLine + kPanelRows) {
        return 0;
    }
    const int s = top_slot + (line - kPanelFirstLine);
    return s < next_slot && s <= kSlotCount ? s : 0;
}

bool change_target_valid(const FinishTable& table) {
    return table.change_pending && table.picked_slot >= 1 &&
           table.picked_slot < table.next_bib_slot && table.slot(table.picked_slot).has_bib();
}

}  // namespace

int top_slot_for(int next_slot) {
    // Keeps the latest ten entries in view: next slot 14 gives 4, so the rows show slots 4 to 13.
    // Up to next slot 11 the column starts at slot 1.
    return next_slot > kPanelRows ? next_slot - kPanelRows : 1;
}

int last_filled_slot(const FinishTable& table) {
    // The counters stand one past the last entry, so next slots 121 and 118 give 120.
    return std::min(std::max(table.next_time_slot, table.next_bib_slot) - 1, kSlotCount);
}

void reset_for_new_race(FinishTable& table, int start_bib, int end_bib) {
    table = FinishTable{};
    int bib = start_bib;
    for (int k = 1; k <= kGridCellCount; ++k) {
        GridCell& cell = table.cell(k);
        cell.bib = static_cast<std::uint16_t>(bib);
        const ScreenPosition where = grid_cell_position(k);
        cell.line = static_cast<std::uint8_t>(where.line);
        cell.column = static_cast<std::uint8_t>(where.column);
        // Tested after the cell is filled, which is how the start bib gets in even when end_bib is
        // lower. Bibs 100 to 103 fill cells 1 to 4; the other cells keep bib 0 and ignore clicks.
        if (bib >= end_bib) {
            break;
        }
        ++bib;
    }
}

TableEffects show_grid_page(FinishTable& table, int page) {
    TableEffects effects;
    if (page >= 1 && page <= kPageCount) {
        table.grid_page = page;
        effects.grid_page = true;
    }
    return effects;
}

TableEffects page_up(FinishTable& table) {
    return table.grid_page > 1 ? show_grid_page(table, table.grid_page - 1) : TableEffects{};
}

TableEffects page_down(FinishTable& table) {
    return table.grid_page < kPageCount ? show_grid_page(table, table.grid_page + 1)
                                        : TableEffects{};
}

TableEffects record_finish_time(FinishTable& table, ClockReading reading) {
    TableEffects effects;
    // A stored zero would look like an empty slot to has_time and break the gap-free run.
    if (reading.is_zero()) {
        return effects;
    }
    if (table.next_time_slot > kSlotCount) {
        effects.bell = true;
        return effects;
    }
    FinishSlot& slot = table.slot(table.next_time_slot);
    slot.minutes = static_cast<std::uint8_t>(reading.minutes);
    slot.seconds_tenths = static_cast<std::uint16_t>(reading.seconds_tenths);
    ++table.next_time_slot;
    redraw_times(table, effects);
    return effects;
}

TableEffects assign_bib(FinishTable& table, int line, int column) {
    const std::optional<int> k = grid_cell_at(table.grid_page, line, column);
    if (!k || table.cell(*k).bib == 0) {
        return TableEffects{};
    }
    // Slots count from 1, so a target of 0 means there is nothing to replace.
    if (const int target = change_target(table)) {
        return replace_bib(table, target, *k);
    }
    // A pick still marked pending here no longer points at a bib, so it is dropped.
    table.change_pending = false;
    return assign_cell(table, *k);
}

TableEffects assign_cell(FinishTable& table, int k) {
    TableEffects effects;
    // Checked before the full table, so a click on a used cell does not ring the bell.
    if (k < 1 || k > kGridCellCount || table.cell(k).bib == 0) {
        return effects;
    }
    if (table.next_bib_slot > kSlotCount) {
        effects.bell = true;
        return effects;
    }
    GridCell& cell = table.cell(k);
    FinishSlot& target = table.slot(table.next_bib_slot);
    ++table.next_bib_slot;
    target.bib = cell.bib;
    // The cell number is kept so that a later delete or replace can put the bib back.
    target.cell = static_cast<std::uint16_t>(k);
    cell.bib = 0;
    note_cell(effects, k);
    redraw_bibs(table, effects);
    return effects;
}

TableEffects replace_bib(FinishTable& table, int s, int k) {
    TableEffects effects;
    if (s < 1 || s >= table.next_bib_slot || !table.slot(s).has_bib() ||
        (k != 0 && (k < 1 || k > kGridCellCount || table.cell(k).bib == 0))) {
        return effects;
    }
    FinishSlot& target = table.slot(s);
    // Must run before the slot is overwritten, as it reads the old bib and cell from it. If slot 5
    // holds bib 107 from cell 8 and cell 12 holds 111, cell 8 gets 107 back, slot 5 takes 111 and
    // cell 12 is emptied.
    give_back_to_grid(table, target, effects);
    table.change_pending = false;
    if (k == 0) {
        target.bib = kUnknownRunnerBib;
        target.cell = 0;
    } else {
        GridCell& cell = table.cell(k);
        target.bib = cell.bib;
        target.cell = static_cast<std::uint16_t>(k);
        cell.bib = 0;
        note_cell(effects, k);
    }
    redraw_bibs(table, effects);
    return effects;
}

TableEffects add_unknown_runners(FinishTable& table, int count) {
    TableEffects effects;
    if (count < 1 || count > 5) {
        return effects;
    }
    if (const int target = change_target(table)) {
        // A larger count leaves the table and the pending pick as they are.
        return count == 1 ? replace_bib(table, target, 0) : effects;
    }
    table.change_pending = false;
    // A group that does not fit is added as far as it goes, and the bell says
    // that the rest was not recorded.
    const int room = kFullSlot - table.next_bib_slot;
    // With next_bib_slot 998 the room is 2, so a count of 5 fills slots 998 and 999 and rings the
    // bell. In a full half the room is 0 and only the bell is reported.
    const int added = std::min(count, room);
    for (int i = 0; i < added; ++i) {
        FinishSlot& slot = table.slot(table.next_bib_slot);
        slot.bib = kUnknownRunnerBib;
        slot.cell = 0;
        ++table.next_bib_slot;
    }
    effects.bell = added < count;
    if (added > 0) {
        redraw_bibs(table, effects);
    }
    return effects;
}

int time_slot_on_line(const FinishTable& table, int line) {
    const int s = slot_on_row(table.times_top_slot, table.next_time_slot, line);
    return s != 0 && table.slot(s).has_time() ? s : 0;
}

int bib_slot_on_line(const FinishTable& table, int line) {
    const int s = slot_on_row(table.bibs_top_slot, table.next_bib_slot, line);
    return s != 0 && table.slot(s).has_bib() ? s : 0;
}

int change_target(const FinishTable& table) {
    return change_target_valid(table) ? table.picked_slot : 0;
}

TableEffects pick_bib_for_change(FinishTable& table, int line) {
    return pick_slot(table, bib_slot_on_line(table, line));
}

TableEffects pick_slot(FinishTable& table, int s) {
    TableEffects effects;
    if (s < 1 || s >= table.next_bib_slot || !table.slot(s).has_bib()) {
        return effects;
    }
    // Picking the same bib again leaves no old highlight to remove, so the column is not redrawn.
    if (table.change_pending && table.picked_slot != s) {
        // Take the highlight off the bib picked before.
        effects.bibs_column = true;
    }
    table.change_pending = true;
    table.picked_slot = s;
    effects.picked_bib = true;
    return effects;
}

TableEffects delete_time(FinishTable& table, int line) {
    // A row without an entry gives slot 0, which delete_time_at refuses.
    return delete_time_at(table, time_slot_on_line(table, line));
}

TableEffects delete_time_at(FinishTable& table, int s) {
    TableEffects effects;
    if (s < 1 || s >= table.next_time_slot || !table.slot(s).has_time()) {
        return effects;
    }
    // Only the times move up: after slot 3 is deleted, the time from slot 4 stands beside the bib
    // in slot 3.
    close_up(table, s, &FinishSlot::has_time, copy_time);
    --table.next_time_slot;
    redraw_times(table, effects);
    return effects;
}

TableEffects delete_bib(FinishTable& table, int line) {
    return delete_bib_at(table, bib_slot_on_line(table, line));
}

TableEffects delete_bib_at(FinishTable& table, int s) {
    TableEffects effects;
    if (s < 1 || s >= table.next_bib_slot || !table.slot(s).has_bib()) {
        return effects;
    }
    // Must come before close_up, which overwrites this slot with the one below it.
    give_back_to_grid(table, table.slot(s), effects);
    close_up(table, s, &FinishSlot::has_bib, copy_bib);
    --table.next_bib_slot;
    // The bibs below have moved up a slot, so a picked slot number could now mean another runner.
    table.change_pending = false;
    redraw_bibs(table, effects);
    return effects;
}

}  // namespace talvorn::timer
