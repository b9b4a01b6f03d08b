// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "timer/model/finish_table.hpp"
#include "timer/model/race_change.hpp"

namespace talvorn::timer {

// The race change a click on the timing screen asks for, worked out from the
// table as it stands; none when the click points at nothing. The timing
// screen and the reader of the first journal format both use these, so a
// click means the same live and replayed.

// A grid place (1-based line and column) on the page shown: assigns the
// cell's bib, or replaces the picked bib while a change is pending.
std::optional<ChangeValue> grid_click_change(const FinishTable& table, int line, int column);
// "Unk1" to "Unk5": a group, or with a change pending (Unk1 only) the picked
// bib replaced by an unknown runner.
std::optional<ChangeValue> unknown_click_change(const FinishTable& table, int count);
// A row of the results panel (line 12 to 21).
std::optional<ChangeValue> pick_click_change(const FinishTable& table, int line);
std::optional<ChangeValue> delete_time_click_change(const FinishTable& table, int line);
std::optional<ChangeValue> delete_bib_click_change(const FinishTable& table, int line);

}  // namespace talvorn::timer
