// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "screen/screen_description.hpp"
#include "screen/screen_table.hpp"
#include "timer/screens/mouse_poll.hpp"

namespace talvorn::timer {

// What a click on the timing screen means.
enum class TimingTarget {
    StartClock,
    StopClock,
    ClockMinutes,
    ClockSeconds,
    GridCell,
    UnknownRunners,
    PageUp,
    PageDown,
    Save,
    Print,
    Restart,
    Exit,
    TimesColumn,  // the other button deletes the time
    BibsColumn,   // the left button picks the bib, the other deletes it
};

using TimingTable = screen::ScreenTable<TimingTarget>;

// The Unk rows: "Unk1" to "Unk5", each on its own line; a click counts the
// runners by the line it hits.
inline constexpr int kUnknownRows = 5;
inline constexpr int kFirstUnknownLine = 19;
inline constexpr int unknown_line(int count) {
    return kFirstUnknownLine + count - 1;
}
inline constexpr int unknown_count_on(int line) {
    return line - kFirstUnknownLine + 1;
}

// The timing screen's table: every static item in drawing order, each clickable
// one with its region; the clock's minutes and seconds fields come last. The bib
// grid is drawn by its own view and has regions only.
TimingTable timing_screen_table();

// The items of the table, in drawing order.
screen::ScreenDescription timing_screen_items();

// What a click means on the timing screen: the table's regions, with the
// button each target answers to.
std::optional<TimingTarget> timing_target_at(const TimingTable& table, const ClickRecord& click);

}  // namespace talvorn::timer
