// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "support/station_journal.hpp"

namespace talvorn::testing {

// A finish crew on simulated crossings: timers pressing for the same
// runners with their own hands, slips and machine clocks, and a chute
// recorder entering the bibs in order, each written as its journal. Shared
// by the crew merge's bench and its tests.

inline constexpr std::int64_t kSimulatedGunUs = 600'000'000;  // true time of the gun

// A machine's clocks: the monotonic clock anywhere in a day, the wall clock
// within 3 s of the truth.
StationMachine random_machine(std::mt19937& random);

// One timer's hand: its reaction to a crossing and how often it slips.
struct SimulatedHand {
    double reaction_s = 0.18;
    double reaction_spread_s = 0.04;
    double miss = 0.02;    // a runner not pressed for
    double twice = 0.005;  // a press struck twice, 0.08 to 0.25 s apart
};

struct SimulatedTimer {
    StationJournalWriter journal;
    StationMachine clock;
    std::int64_t start_us = 0;           // true time its clock started
    std::vector<bool> pressed;           // per runner
    std::vector<std::int64_t> press_us;  // per runner: when it pressed, or would have
    int doubles = 0;
    std::vector<bool> press_is_double;  // per press in its journal: a key struck twice
    std::vector<int> press_runner;      // per press: the runner it is for
};

// `crossings` are true times, in order.
SimulatedTimer press_for(const std::vector<std::int64_t>& crossings, const SimulatedHand& hand,
                         std::mt19937& random);

struct SimulatedChute {
    StationJournalWriter journal;
    StationMachine clock;
    std::vector<bool> entered;             // per runner
    std::vector<std::int64_t> reaches_us;  // per runner: true time it reached the recorder
};

// The chute takes the runners in order: a walk of 15 to 25 s, then a bib
// entered every 1.2 to 2.5 s at best (a runner let by unentered takes its
// service too); `miss` of the runners slip by unentered.
SimulatedChute enter_bibs(const std::vector<std::int64_t>& crossings, const std::vector<int>& bibs,
                          double miss, std::mt19937& random);

}  // namespace talvorn::testing
