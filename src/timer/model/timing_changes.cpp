// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/timing_changes.hpp"

#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/finish_records.hpp"

namespace talvorn::timer {

std::optional<ChangeValue> grid_click_change(const FinishTable& table, int line, int column) {
    const std::optional<int> k = grid_cell_at(table.grid_page, line, column);
    if (!k || table.cell(*k).bib == 0) {
        return std::nullopt;
    }
    if (const int target = change_target(table)) {
        return ReplaceBib{target, *k, 0, 0, 0};
    }
    return AssignBib{*k, 0, 0};
}

std::optional<ChangeValue> unknown_click_change(const FinishTable& table, int count) {
    if (count < 1 || count > 5) {
        return std::nullopt;
    }
    if (const int target = change_target(table)) {
        if (count != 1) {
            return std::nullopt;  // the change stays pending
        }
        return ReplaceBib{target, 0, 0, 0, 0};
    }
    return AddUnknown{count, 0};
}

std::optional<ChangeValue> pick_click_change(const FinishTable& table, int line) {
    if (const int s = bib_slot_on_line(table, line)) {
        return PickBib{s, 0};
    }
    return std::nullopt;
}

std::optional<ChangeValue> delete_time_click_change(const FinishTable& table, int line) {
    if (const int s = time_slot_on_line(table, line)) {
        return DeleteTime{s, {}};
    }
    return std::nullopt;
}

std::optional<ChangeValue> delete_bib_click_change(const FinishTable& table, int line) {
    if (const int s = bib_slot_on_line(table, line)) {
        return DeleteBib{s, 0, 0};
    }
    return std::nullopt;
}

}  // namespace talvorn::timer
