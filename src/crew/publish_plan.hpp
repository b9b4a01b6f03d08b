// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crew/crew_address.hpp"
#include "crew/journal_shelf.hpp"

namespace talvorn::crew {

// What the station's stream holds at its end, as the server says now.
struct StreamTip {
    EntryId last;                          // its last entry's id
    std::string last_line;                 // that entry's line
    std::vector<std::string> first_lines;  // lines 1.. of race last.race (up to the signature's)
};

// One journal, or the rest of it, to send as race `race` from line `first_line`.
struct PublishStep {
    std::size_t journal = 0;  // index into the journals given
    std::uint64_t race = 0;
    std::uint64_t first_line = 1;
};

// What is still to be sent, worked out from the journals on disk and the
// stream's tip only, never from what was sent before, so it is right after
// any cut, a server that lost its data, or a restart of the station:
// - the journal whose first lines are those of the tip's race is that race:
//   the lines after the tip's go on under its number (the newest such journal
//   wins: a race taken up again after a crash holds the old journal's lines
//   and more). One whose line at the tip differs is sent again as a new race;
// - every later journal is a new race; with no such journal, the journals
//   numbered `scope_floor` or above are (the races of this run);
// - a new race's number is its journal's number, or one above the race
//   before it when that is larger, so the numbers never go back;
// - of journals with the same first lines only the newest is sent.
// `line_at(journal, line)` reads line `line` (1-based) of journals[journal]
// from its file: the plan needs the one line at the tip's place.
using LineAt = std::function<std::optional<std::string>(std::size_t journal, std::uint64_t line)>;
std::vector<PublishStep> plan_publishing(const std::vector<ShelfJournal>& journals,
                                         const std::optional<StreamTip>& tip, long long scope_floor,
                                         const LineAt& line_at);

// The journal lines the steps still have to send.
std::uint64_t lines_to_send(const std::vector<ShelfJournal>& journals,
                            const std::vector<PublishStep>& steps);

}  // namespace talvorn::crew
