// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/finish_corrections.hpp"

#include "timer/model/slot_columns.hpp"

namespace talvorn::timer {

namespace {

// Reverses one recorded correction on the finish table. undo_correction picks a helper by kind,
// and each helper makes its checks before its first write, so a refusal needs no rollback. The
// helpers shift one half of the table to open or close a gap, move its next-slot counter, and keep
// the grid in step for bibs. The three bib kinds then share the closing steps that drop a pending
// pick and mark the column for redraw.
bool undo_delete_time(FinishTable& table, const Correction& c, TableEffects& effects) {
    // The slot may equal next_time_slot: the deleted time was then the last one, the loop below
    // moves nothing, and the time is simply appended.
    if (table.next_time_slot > kSlotCount || c.slot < 1 || c.slot > table.next_time_slot ||
        c.time.is_zero()) {
        return false;
    }
    // Runs from the bottom so that no time is overwritten before it is copied: with next_time_slot
    // 5 and slot 3, slot 5 takes slot 4, slot 4 takes slot 3, and slot 3 is free.
    for (int i = table.next_time_slot; i > c.slot; --i) {
        copy_time(table.slot(i), table.slot(i - 1));
    }
    FinishSlot& slot = table.slot(c.slot);
    slot.minutes = static_cast<std::uint8_t>(c.time.minutes);
    slot.seconds_tenths = static_cast<std::uint16_t>(c.time.seconds_tenths);
    ++table.next_time_slot;
    table.times_top_slot = top_slot_for(table.next_time_slot);
    effects.times_column = true;
    return true;
}

// Takes a bib off the grid again: its cell must hold it (it was given back).
bool take_off_grid(FinishTable& table, int bib, int cell, TableEffects& effects) {
    if (cell == 0) {
        return true;  // an unknown runner has no cell
    }
    if (cell < 1 || cell > kGridCellCount || table.cell(cell).bib != bib) {
        return false;
    }
    table.cell(cell).bib = 0;
    effects.grid_page = true;
    return true;
}

void give_back(FinishTable& table, int bib, int cell, TableEffects& effects) {
    if (cell >= 1 && cell <= kGridCellCount && bib != kUnknownRunnerBib) {
        table.cell(cell).bib = static_cast<std::uint16_t>(bib);
        effects.grid_page = true;
    }
}

bool undo_delete_bib(FinishTable& table, const Correction& c, TableEffects& effects) {
    if (table.next_bib_slot > kSlotCount || c.slot < 1 || c.slot > table.next_bib_slot ||
        c.bib == 0) {
        return false;
    }
    const int cell = c.bib == kUnknownRunnerBib ? 0 : c.cell;
    // Tested here as well as in take_off_grid, so that a refusal comes before any row moves; that
    // is why the call below can ignore its result.
    if (cell != 0 && (cell > kGridCellCount || table.cell(cell).bib != c.bib)) {
        return false;
    }
    take_off_grid(table, c.bib, cell, effects);
    for (int i = table.next_bib_slot; i > c.slot; --i) {
        copy_bib(table.slot(i), table.slot(i - 1));
    }
    FinishSlot& slot = table.slot(c.slot);
    slot.bib = static_cast<std::uint16_t>(c.bib);
    slot.cell = static_cast<std::uint16_t>(c.cell);
    ++table.next_bib_slot;
    return true;
}

bool undo_replace(FinishTable& table, const Correction& c, TableEffects& effects) {
    if (c.slot < 1 || c.slot >= table.next_bib_slot || table.slot(c.slot).bib != c.new_bib) {
        return false;
    }
    const int old_cell = c.bib == kUnknownRunnerBib ? 0 : c.cell;
    if (old_cell != 0 && (old_cell > kGridCellCount || table.cell(old_cell).bib != c.bib)) {
        return false;
    }
    // The old bib leaves the grid and the new one returns to it, so neither stands in a cell and a
    // slot at once. The number of filled slots stays the same.
    take_off_grid(table, c.bib, old_cell, effects);
    give_back(table, c.new_bib, c.new_cell, effects);
    FinishSlot& slot = table.slot(c.slot);
    slot.bib = static_cast<std::uint16_t>(c.bib);
    slot.cell = static_cast<std::uint16_t>(c.cell);
    return true;
}

bool undo_unknown(FinishTable& table, const Correction& c) {
    const int end = c.slot + c.count;  // first slot after the group
    if (c.count < 1 || c.slot < 1 || end > table.next_bib_slot) {
        return false;
    }
    // An unknown runner since replaced by a real bib blocks the undo; closing the gap would drop
    // that bib while its grid cell stayed empty.
    for (int s = c.slot; s < end; ++s) {
        if (table.slot(s).bib != kUnknownRunnerBib) {
            return false;
        }
    }
    // With slot 7, count 3 and next_bib_slot 12, slots 7 and 8 take slots 10 and 11, slots 9 to 11
    // are emptied, and the next slot becomes 9.
    for (int s = c.slot; s < table.next_bib_slot; ++s) {
        FinishSlot& here = table.slot(s);
        const int from = s + c.count;
        if (from < table.next_bib_slot) {
            here.bib = table.slot(from).bib;
            here.cell = table.slot(from).cell;
        } else {
            here.bib = 0;
            here.cell = 0;
        }
    }
    table.next_bib_slot -= c.count;
    return true;
}

}  // namespace

bool undo_correction(FinishTable& table, const Correction& correction, TableEffects& effects) {
    bool undone = false;
    switch (correction.kind) {
        case Correction::Kind::DeleteTime:
            // Returns at once because moving times leaves the bib slots, and so a pending pick,
            // where they were.
            return undo_delete_time(table, correction, effects);
        case Correction::Kind::DeleteBib:
            undone = undo_delete_bib(table, correction, effects);
            break;
        case Correction::Kind::Replace:
            undone = undo_replace(table, correction, effects);
            break;
        case Correction::Kind::Unknown:
            undone = undo_unknown(table, correction);
            break;
    }
    if (undone) {
        // Slots below the change may have moved: a pending pick no longer
        // points where the operator picked.
        if (table.change_pending) {
            table.change_pending = false;
        }
        table.bibs_top_slot = top_slot_for(table.next_bib_slot);
        effects.bibs_column = true;
    }
    return undone;
}

}  // namespace talvorn::timer
