// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_model.hpp"

namespace talvorn::timer {

// What an edit costs at each entry, in the pair costs' unit: leaving time i
// (or bib j) without a partner. Infinite where an edit is ruled out.
struct EditCosts {
    std::vector<double> lone_time;
    std::vector<double> lone_bib;
};

struct Alignment {
    std::vector<AlignedStep> steps;
    double cost = 0;
    int edits = 0;
};

// The cheapest way through the two streams under the model: pair a time with
// a bib, or leave one alone. `table` is kept from one line-up to the next so
// that none allocates.
struct AlignTable {
    std::vector<double> cost;
    std::vector<unsigned char> move;
};
Alignment align(const StreamSeconds& secs, const OperatorModel& model, const EditCosts& edits,
                AlignTable& table);

// For each entry of each stream, the cost of the cheapest line-up that
// leaves it alone (infinite where none can): how well an edit at each place
// explains the race, all at once, from a pass forward and a pass back.
struct LoneCosts {
    std::vector<double> time;
    std::vector<double> bib;
};
LoneCosts lone_costs(const StreamSeconds& secs, const OperatorModel& model, const EditCosts& edits);

}  // namespace talvorn::timer
