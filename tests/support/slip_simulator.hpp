// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "support/race_log.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/model/finish_table.hpp"

namespace talvorn::testing {

// An operator at the finish line, made up from a real race log: SPACE a
// moment after each runner crosses, the bib clicked some seconds later (never
// quicker than a hand can find the next bib on the grid), and the slips the
// crew fears planted at chosen runners.
enum class Slip { MissedSpace, DoubleSpace, MissedClick, DoubleClick };

struct PlantedSlip {
    Slip slip = Slip::MissedSpace;
    int runner = 0;  // 0-based, in finish order
};

// The finding a planted slip must give: its kind and the place, in the race
// as recorded, of the entry the slip made or left out.
struct ExpectedFinding {
    timer::SlipKind kind;
    int place;
};
ExpectedFinding expected_finding(const PlantedSlip& planted);

struct Operator {
    double lag_s = 3.0;     // from SPACE to the click on the bib
    double jitter_s = 0.4;  // how much that wanders (one deviation)
    std::uint32_t seed = 1;
};

struct SimulatedRace {
    timer::RaceStreams streams;
    // The places a sound repair gives: a missed SPACE is a place without a
    // time, a missed click a place with bib 0, doubles are gone.
    std::vector<timer::FinishSlot> truth;
};

SimulatedRace simulate_race(const std::vector<LoggedFinish>& finishes, const Operator& op,
                            const std::vector<PlantedSlip>& slips);

// A made-up field of `count` finishers whose gaps are runs of real gaps taken
// from the logs (bunches and all), with bibs shuffled.
std::vector<LoggedFinish> field_from_logs(const std::vector<std::vector<LoggedFinish>>& logs,
                                          int count, std::mt19937& random);

}  // namespace talvorn::testing
