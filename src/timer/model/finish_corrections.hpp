// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "timer/model/finish_records.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_clock.hpp"

namespace talvorn::timer {

// A correction the operator made, kept so that it can be undone: what was
// taken out or replaced, and where.
struct Correction {
    enum class Kind { DeleteTime, DeleteBib, Replace, Unknown };
    Kind kind = Kind::DeleteTime;
    int slot = 0;
    ClockReading time{};  // DeleteTime: the time taken out
    int bib = 0;          // DeleteBib: the bib taken out; Replace: the bib before
    int cell = 0;         //   and its grid cell (0 for an unknown runner)
    int new_bib = 0;      // Replace: the bib that replaced it, and its cell
    int new_cell = 0;
    int count = 0;  // Unknown: the group's size, from `slot` on

    bool operator==(const Correction&) const = default;
};

// The race's corrections, oldest first; undo walks back from the newest.
using CorrectionHistory = std::vector<Correction>;

// Puts a correction back as it was before it. False, and nothing changes,
// when the table no longer allows it: the half is full, or a deleted bib was
// clicked again meanwhile and so is no longer on the grid.
bool undo_correction(FinishTable& table, const Correction& correction, TableEffects& effects);

}  // namespace talvorn::timer
