// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <vector>

#include "stream_check/bench_races.hpp"

namespace talvorn::bench {

// How far the check's own baseline of the lag falls from the simulated
// operator's, read on the oracle's line-up (so that the line-up is not what
// differs): for the clicks the hand was free for, and for those it was
// queued for (inside a pack), apart.
struct BaselineError {
    std::vector<double> free_s;    // |estimate - truth| at each free click
    std::vector<double> queued_s;  // at each queued one
    std::vector<double> signed_queued_s;

    void add(const BenchRace& race);
    void print(std::FILE* out, const char* prefix) const;
};

// The line-ups of one race by the check and by the oracle, entry by entry:
// each pair's lag beside the check's baseline and the true one.
void trace_race(std::FILE* out, const BenchRace& race);

}  // namespace talvorn::bench
