// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The time merge's lining up of the two timers' presses: which press of one
// is the same runner's as which press of the other. Not for other callers
// than merge_times.cpp.

#include <cstdint>
#include <vector>

#include "results/merge_lone_presses.hpp"

namespace talvorn::results {

struct PairingStreams {
    const std::vector<std::int64_t>& primary;  // stamps on the primary's clock
    const std::vector<std::int64_t>& backup;   // on the primary's clock too
    std::int64_t tolerance_us = 0;             // no pair further apart
    // Per press, a key struck twice: it pairs with nothing (empty: none known).
    const std::vector<bool>& primary_doubles;
    const std::vector<bool>& backup_doubles;
};

// The first lining up, before the hands' difference is known: a pair costs
// its difference in tolerances, a press left alone costs one.
Pairing align_by_distance(const PairingStreams& streams);

// Once the hands' difference (`spread_s`) is known: the monotone pairing the
// stamps make likeliest. A pair costs how unlikely two hands pressing for one
// runner differ by as much; a press left alone costs as much as a pair at the
// tolerance, less by how likely its gap from the press before it is a double
// press's (`*_double_odds`, per press: a double against a runner the other
// timer missed). So of a press struck twice and the next runner's, the one
// left alone is the double when the other timer's press fits either.
Pairing align_by_likelihood(const PairingStreams& streams, double spread_s,
                            const std::vector<double>& primary_double_odds,
                            const std::vector<double>& backup_double_odds);

}  // namespace talvorn::results
