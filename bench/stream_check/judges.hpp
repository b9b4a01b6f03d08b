// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "stream_check/bench_races.hpp"

namespace talvorn::bench {

// Who judges a race: the check as it was before it modelled the hand, the
// program's check, and the same check told the simulated operator's true
// service time and lag baseline (the limit of what the streams can tell).
enum class Judge { Today, Check, Oracle };
inline constexpr Judge kJudges[] = {Judge::Today, Judge::Check, Judge::Oracle};
const char* judge_name(Judge judge);

struct Named {
    timer::SlipKind kind = timer::SlipKind::MissingTime;
    int place = 0;
    bool sure = false;
};

struct Verdict {
    bool refused = false;  // the race could not be checked at all
    std::vector<Named> findings;
    std::vector<std::string> repaired;  // the results file's lines after --repair
    double ms = 0;                      // the check alone
    bool more_than_slips = false;
    std::vector<std::string> lines;  // each finding in the judge's own words
};

Verdict judge_race(Judge judge, const BenchRace& race);

}  // namespace talvorn::bench
