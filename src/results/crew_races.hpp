// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/crew_copy.hpp"
#include "results/merge_inputs.hpp"

namespace talvorn::results {

// One race of a crew: each station's journal of it. A timer's race is matched
// to the others' by the start of its clock; a bibs station's by its bib range
// and its time (the latest race with its bibs to start before its first bib).
struct CrewRace {
    int number = 0;  // 1 the oldest
    std::int64_t start_wall_ms = 0;
    std::vector<Station> stations;
};

struct CrewRaces {
    std::vector<CrewRace> races;        // oldest first
    std::vector<std::string> problems;  // streams or races that could not be read
};

// Two timers' clocks started within this of each other started the same race.
inline constexpr std::int64_t kSameStartMs = 120'000;

CrewRaces races_of_crew(const std::vector<StationCopy>& copies);

// "race 2: started 14:02:11, 3 stations: finish (full, 412 lines), ..." one per race.
std::string race_list_text(const CrewRaces& races);

}  // namespace talvorn::results
