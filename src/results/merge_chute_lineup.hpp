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
#include <memory>
#include <utility>
#include <vector>

#include "timer/archive/stream_check.hpp"

namespace talvorn::results {

namespace chute {
struct ServiceShape;
}

struct ChuteTime {
    std::int64_t stamp_us = 0;  // on the primary's clock
    // A press that may be a double: left out at a cost of its odds.
    bool optional = false;
    double double_odds = 0;
};

// A doubtful time the line-up chose for: left out as a double, or taken
// in as a runner.
struct ChuteChoice {
    int step = 0;
    bool taken_in = false;
};

// The chute's pace: the walk and service (seconds), estimated from the race
// unless known.
struct ChutePace {
    double walk_s = 0;  // from a runner's press until the recorder could enter it, mean
    double walk_spread_s = 0;
    double service_s = 0;  // per runner, mean
    double service_spread_s = 0;
    // How the services spread, read from the race's queued gaps (none: a
    // normal spread of the mean and spread above).
    std::shared_ptr<const chute::ServiceShape> service_shape;
    double free_share = 0;  // of the entries, those the recorder was free for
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
    std::vector<timer::AlignedStep> steps;  // time and bib indices; a time left out stands alone
    std::vector<ChuteChoice> choices;       // in step order
    std::vector<int> missed;                // steps of times the chute let by unentered
    std::vector<int> without_time;          // steps of bibs of runners both timers missed
    ChutePace pace;
};

// The share of the chute's entries the recorder was free for (far more than
// a service after the entry before).
double free_share(const std::vector<timer::StreamBib>& bibs);

// What the counts say the line-up must leave unpaired.
struct ChuteGaps {
    bool times_without_bibs = false;  // fewer bibs than times: the chute let runners by
    bool bibs_without_times = false;  // more bibs than times: both timers missed runners
};

// The chute entered a bib for every runner and no bib twice: which optional
// times are runners, so that each bib is its place's; and, as `gaps` allows,
// where the runners the chute let by, or the timers missed, fit the queue best.
ChuteLineup line_up_every_bib(const std::vector<ChuteTime>& times,
                              const std::vector<timer::StreamBib>& bibs,
                              const ChuteKnowledge* known = nullptr, ChuteGaps gaps = {});

// A line-up (of whatever making) that leaves the time at `missed` without a
// bib: the first and last steps a runner let by unentered might as well
// have been let by at, by the chute's queue (so each bib between may be its
// neighbour's); or the bib at `missed` without a time: where the runner both
// timers missed might as well have been (so each time between may be its
// neighbour's). `missed` both ways when the stamps are sure.
std::pair<int, int> missed_bib_doubt(const std::vector<ChuteTime>& times,
                                     const std::vector<timer::StreamBib>& bibs,
                                     const std::vector<timer::AlignedStep>& steps,
                                     const std::vector<bool>& left_out, int missed);

}  // namespace talvorn::results
