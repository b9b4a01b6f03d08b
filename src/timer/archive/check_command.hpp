// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/journal/journal_reading.hpp"

namespace talvorn::timer {

// `--check`: no sure finding (uncertain ones may be listed).
inline constexpr int kCheckSoundStatus = 0;
// `--check`: the streams slipped somewhere, surely; the findings say where.
inline constexpr int kCheckFindingsStatus = 3;
// `--check`: the race could not be read back.
inline constexpr int kCheckUnreadableStatus = 1;

// Prints the sure findings in place order (or "no finding", "no sure
// finding"), each with its evidence indented below, then the uncertain ones
// under "uncertain:"; a cascade in one line. The status as above. `called`
// names the race in messages ("race 3").
int check_race(const ReplayedRace& race, std::string_view called, std::string_view program_name,
               std::ostream& out, std::ostream& err);

// A finding's evidence as the listing shows it: indented below its headline,
// and below that the other places the check could have put the slip, when it
// has any ("    or at place 25 or 27 instead").
std::string evidence_of(const Finding& finding);

// The race's results file lines with the check's sure findings applied, and
// how many; none when the race's streams cannot be rebuilt. With nothing
// sure, the lines are the race's own.
struct RepairedResults {
    std::vector<std::string> lines;
    int edits = 0;
};
std::optional<RepairedResults> repaired_results(const ReplayedRace& race);

}  // namespace talvorn::timer
