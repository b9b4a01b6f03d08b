// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include "timer/journal/journal_reading.hpp"

namespace talvorn::timer {

// Journals of the first format ("TALVORN RACE JOURNAL 1") recorded clicks at
// screen positions. They are replayed by turning each click into the race
// change it asked for, through the grid layout and the table as it stood,
// exactly as the timing screen did. Replay stops at the first line it cannot
// read; everything from there on counts as unread. `lines` are the lines
// after the header.
JournalReading read_journal_v1(const std::vector<std::string_view>& lines);

}  // namespace talvorn::timer
