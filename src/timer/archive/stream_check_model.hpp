// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "timer/archive/stream_check.hpp"

namespace talvorn::timer {

// The operator as the check sees one: a bib click comes at its runner's SPACE
// plus the lag's baseline at that moment, and never sooner than the hand's
// service time after the hand's action before it (a page turn of the grid
// adds its own time). So in a pack the lag climbs and drains after it, and a
// lag far above the baseline is the hand catching up, not a slip.
struct OperatorModel {
    double service_s = 0.6;
    double page_turn_s = 0.3;
    std::vector<double> baseline_s;  // at each click, same index as RaceStreams::bibs
    // How far off the baseline may be there (one deviation), where it was
    // read from the clicks; empty where it was given or guessed.
    std::vector<double> baseline_doubt_s;
    double early_s = 0.5;  // clicks before the model's moment: one deviation
    double late_s = 1.0;   // clicks after it: their mean distance
    // What every pair cost needs of the two above, set by settle_costs().
    double cost_floor = 0;
    double early_weight = 0;
    double late_weight = 0;
};
void settle_costs(OperatorModel& model);

// The streams in seconds, with what every pair cost needs that does not hang
// on the model: the moment each click's hand was free again less the service.
struct StreamSeconds {
    std::vector<double> time_s;
    std::vector<double> click_s;
    std::vector<double> hand_s;  // the hand's action before the click (-inf for the first)
    std::vector<bool> page_turned;
};
StreamSeconds seconds_of(const RaceStreams& streams);

// The model's first idea before anything is lined up: one lag for the race
// (the lag that most times share with a bib near their place), the service
// from the click gaps, and a loose noise.
OperatorModel first_model(const RaceStreams& streams, const StreamSeconds& secs, double lag_s,
                          const OperatorKnowledge* known);
// The same from a first idea of the lag at each click (same index as
// RaceStreams::bibs).
OperatorModel first_model(const RaceStreams& streams, const StreamSeconds& secs,
                          std::vector<double> lag_s, const OperatorKnowledge* known);

// The model again from the pairs of a line-up: the baseline from the pairs
// whose click the hand was free for, smoothed along the race; the noise from
// how far the pairs fall from the model's moment.
OperatorModel refined_model(const StreamSeconds& secs, const std::vector<AlignedStep>& steps,
                            const OperatorModel& before, const OperatorKnowledge* known);

// Where the model expects click `bib` when it is time `time`'s runner's.
double expected_click_s(const StreamSeconds& secs, const OperatorModel& model, int time, int bib);

// How poorly the model explains time `time` and click `bib` as one runner's:
// the negative log-likelihood of the click's moment, capped where a click is
// better taken as an outlier than as a reason for an edit.
double pair_cost(const StreamSeconds& secs, const OperatorModel& model, int time, int bib);

// Whether two grid cells (1 to 999) touch on the same page: a hand that
// slips lands on a neighbour.
bool neighbouring_cells(int a, int b);

}  // namespace talvorn::timer
