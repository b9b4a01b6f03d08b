// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "timer/model/race_change.hpp"

namespace talvorn::timer {

// Journal lines as this version writes them (format 2). Each line is
//   <wall-clock time with UTC offset> <monotonic stamp in microseconds> <entry>
// and reads as a record of the race: slots, bibs, cells and times, never a
// screen position. docs/file-formats.md describes every entry.

inline constexpr std::string_view kJournalHeader = "TALVORN RACE JOURNAL";
inline constexpr int kJournalFormatVersion = 2;

// "TALVORN RACE JOURNAL 2"
std::string journal_header_line();

// One change, settled (as RaceKeeper::apply left it), without the newline.
std::string change_line(const RaceChange& change);

// The machine's boot, written when a journal is begun or taken up again:
// monotonic stamps compare only within one boot.
std::string boot_line(std::int64_t wall_ms, std::int64_t stamp_us, std::string_view boot_id);

// A SPACE that reached the program, written the moment it arrived.
std::string arrival_line(std::int64_t wall_ms, std::int64_t stamp_us);
// The program was left while the race clock ran: the race is not over, and
// the next start offers to take it up again.
std::string left_running_line(std::int64_t wall_ms, std::int64_t stamp_us);

// What a correction undid, in the words of the change that made it:
// "DELETE-TIME SLOT 13 12:04.5".
std::string correction_words(const Correction& correction);

}  // namespace talvorn::timer
