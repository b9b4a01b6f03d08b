// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The chute's bibs lined up with the merged times, by a model of the chute
// as a queue: each runner walks down the chute to the recorder, who enters
// the runners one at a time in the order they finished, taking a service
// time for each, also for one let by unentered. So an entry comes a walk
// and a service after its runner's press when the recorder is free, and a
// service after the entry before when runners wait. Not for other callers
// than the merge.

#include <cstdint>
#include <vector>

#include "timer/archive/stream_check.hpp"

namespace talvorn::results {

struct ChuteTime {
    std::int64_t stamp_us = 0;  // on the primary's clock
    // A press that may be a double: left out at a cost of its odds.
    bool optional = false;
    double double_odds = 0;
};

enum class ChuteEditKind : std::uint8_t {
    MissedBib,       // a time without a bib: the chute let the runner by unentered
    BibWithoutTime,  // a bib no time is left for
    TimeLeftOut,     // an optional time taken for a double press
    TimeTakenIn,     // an optional time taken for a runner
};

struct ChuteEdit {
    ChuteEditKind kind = ChuteEditKind::MissedBib;
    int step = 0;
    // For a missed bib: the steps it might as well have been missed at
    // (first and last), by the chute's stamps; equal to step when sure.
    int doubt_first = 0;
    int doubt_last = 0;
};

// The chute's pace: the walk and service (seconds), estimated from the race
// unless known.
struct ChutePace {
    double walk_s = 0;  // from a runner's press until the recorder could enter it, mean
    double walk_spread_s = 0;
    double service_s = 0;  // per runner, mean
    double service_spread_s = 0;
};

// What is known instead of estimated, for measuring what the stamps allow:
// per bib, its runner's walk (seconds from its press to reaching the
// recorder); empty = estimated.
struct ChuteKnowledge {
    std::vector<double> walk_s;
    double service_s = 0;
    double service_spread_s = 0;
};

struct ChuteLineup {
    std::vector<timer::AlignedStep> steps;  // time and bib indices
    std::vector<ChuteEdit> edits;           // in step order
    ChutePace pace;
};

// `every_bib`: the chute entered a bib for every runner and no bib twice,
// so only which optional times are runners is to be chosen.
ChuteLineup line_up_chute(const std::vector<ChuteTime>& times,
                          const std::vector<timer::StreamBib>& bibs, bool every_bib,
                          const ChuteKnowledge* known = nullptr);

}  // namespace talvorn::results
