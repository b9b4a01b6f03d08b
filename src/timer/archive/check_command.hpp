// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "timer/journal/journal_reading.hpp"

namespace talvorn::timer {

// `--check`: no finding.
inline constexpr int kCheckSoundStatus = 0;
// `--check`: the streams slipped somewhere; the findings say where.
inline constexpr int kCheckFindingsStatus = 3;
// `--check`: the race could not be read back.
inline constexpr int kCheckUnreadableStatus = 1;

// Prints one line per finding in place order, or "no finding"; the status as
// above. `called` names the race in messages ("race 3").
int check_race(const ReplayedRace& race, std::string_view called, std::string_view program_name,
               std::ostream& out, std::ostream& err);

// The race's results file lines with the check's proposed edits applied, and
// how many edits; none when the race's streams cannot be rebuilt.
struct RepairedResults {
    std::vector<std::string> lines;
    int edits = 0;
};
std::optional<RepairedResults> repaired_results(const ReplayedRace& race);

}  // namespace talvorn::timer
