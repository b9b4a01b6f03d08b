// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <map>
#include <vector>

#include "stream_check/bench_races.hpp"
#include "stream_check/tally.hpp"

namespace talvorn::bench {

// A handful of 400-finisher races with one double SPACE each: how many
// findings the one slip gives.
struct DoubleSpaceFigures {
    int races = 0;
    double findings_sum = 0;
    int findings_max = 0;
    double sure_sum = 0;
    int sure_max = 0;
};

struct ModelFigures {
    Model model = Model::CrossCountry;
    std::map<Judge, Tally> tallies;
    std::map<Judge, DoubleSpaceFigures> doubles;  // cross-country only
    double gap_share_within_1s = 0;
    std::vector<double> baseline_lags_s;  // every click's lag baseline, for its spread
    int not_written_back = 0;             // races whose streams did not read back as written
};

// The targets table, one block per model, today's check beside the
// program's and the oracle's.
void print_table(std::FILE* out, const ModelFigures& figures);

}  // namespace talvorn::bench
