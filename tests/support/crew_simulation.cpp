// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/crew_simulation.hpp"

#include <algorithm>

namespace talvorn::testing {

namespace {

std::int64_t micros(double seconds) {
    return static_cast<std::int64_t>(seconds * 1e6);
}

}  // namespace

StationMachine random_machine(std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::int64_t monotonic = micros(100'000.0 * unit(random));
    return {monotonic, micros(6.0 * unit(random) - 3.0)};
}

SimulatedTimer press_for(const std::vector<std::int64_t>& crossings, const SimulatedHand& hand,
                         std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> reaction(hand.reaction_s, hand.reaction_spread_s);
    const StationMachine clock = random_machine(random);
    SimulatedTimer timer{StationJournalWriter(clock), clock, 0, {}, {}, 0, {}, {}};
    timer.start_us = kSimulatedGunUs + micros(0.2 + 0.4 * unit(random));
    timer.journal.start_clock(timer.start_us);
    std::int64_t last = 0;
    for (const std::int64_t cross : crossings) {
        // A finger presses no quicker than 0.05 s after its last press.
        const std::int64_t press =
            std::max(cross + micros(std::max(0.08, reaction(random))), last + 50'000);
        timer.press_us.push_back(press);
        const bool missed = unit(random) < hand.miss;
        timer.pressed.push_back(!missed);
        if (missed) {
            continue;
        }
        const int runner = static_cast<int>(timer.press_us.size()) - 1;
        timer.journal.press(press);
        timer.press_is_double.push_back(false);
        timer.press_runner.push_back(runner);
        last = press;
        if (unit(random) < hand.twice) {
            last = press + micros(0.08 + 0.17 * unit(random));
            timer.journal.press(last);
            timer.press_is_double.push_back(true);
            timer.press_runner.push_back(runner);
            ++timer.doubles;
        }
    }
    return timer;
}

SimulatedChute enter_bibs(const std::vector<std::int64_t>& crossings, const std::vector<int>& bibs,
                          double miss, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const StationMachine clock = random_machine(random);
    SimulatedChute chute{StationJournalWriter(clock, "0999"), clock, {}, {}};
    std::int64_t free = 0;
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        const std::int64_t reaches = crossings[k] + micros(15 + 10 * unit(random));
        free = std::max(free, reaches) + micros(1.2 + 1.3 * unit(random));
        chute.reaches_us.push_back(reaches);
        chute.entered.push_back(unit(random) >= miss);
        if (chute.entered.back()) {
            chute.journal.click(free, bibs[k]);
        }
    }
    return chute;
}

}  // namespace talvorn::testing
