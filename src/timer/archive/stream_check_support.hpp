// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_lineup.hpp"
#include "timer/archive/stream_check_model.hpp"

namespace talvorn::timer {

// A line-up and the model it was made under.
struct LinedUp {
    Alignment alignment;
    OperatorModel model;
};

// The edits of a line-up in excursions: an edit that parts the streams by one
// more and the edit that brings them back to where they were make one
// repair. Made alone, either would leave the places after it pairing wrong
// where they paired right, so they are weighed, and made, together. An edit
// that parts them for good (the streams' difference in length) is an
// excursion of its own.
struct Excursions {
    std::vector<int> of_step;  // per step: its edit's excursion, -1 for a pair
    std::vector<int> within;   // per excursion: the one open when it opened, -1 none
};
Excursions excursions_of(const std::vector<AlignedStep>& steps);

// How much better `best` explains the race than the best line-up with no
// edit near one of an excursion's edits (its model refitted from its own
// pairs), per excursion and for its weakest edit, in the pair costs' unit.
// When such a line-up explains the race better, it becomes `best` and is
// weighed in turn.
struct Weighed {
    Excursions excursions;
    std::vector<double> support;  // per excursion
};
Weighed weigh_excursions(const StreamSeconds& secs, LinedUp& best, const EditCosts& edits,
                         const OperatorKnowledge* known, AlignTable& table);

// How much support makes an excursion sure. An edit that parts the streams
// for good is called for by their lengths: only its place is in doubt. An
// excursion of two edits claims two slips of opposite kinds a few places
// apart, far rarer than one, and a shifted stretch in a pack can look like
// one on a sound race: it must explain the race that much better.
struct SureSupport {
    double parting = 0;
    double excursion = 0;
};

// Sure: its support reaches its threshold, and so does that of every
// excursion it lies within (without the outer one, the inner edits would
// pair other entries than they mean).
std::vector<bool> sure_excursions(const Weighed& weighed, const SureSupport& threshold);

// Where a parting edit of one stream most likely stands: each entry within
// reach of `at` weighed by how well the cheapest line-up that leaves it alone
// explains the race (`lone_cost`, per entry of that stream). The centre is
// the entry whose three places (it and one either side) hold the most of
// that weight, and the odds (natural log) that the slip lies among those
// three rather than elsewhere in reach. Inside a queue several places
// explain the race about as well: the odds say whether naming one of them
// is naming the slip within a place.
struct PlaceOdds {
    int centre = 0;
    double log_odds = 0;
};
PlaceOdds place_odds(const std::vector<double>& lone_cost, int at);

// The place odds weigh each place under the baseline as read. Where the
// nearest free clicks are minutes away (a pack between long gaps) it may be
// off by more than the lags that tell one place from the next, and the odds
// are only as good as it. Near the race's end that matters: a repair there
// mends few pairs when right and moves as many when a few places off. So
// there the odds are weighed again with each click's noise widened by how
// far off the baseline may be, and must still name the same centre at
// `needed` log odds.
bool clear_where_baseline_doubted(const StreamSeconds& secs, const OperatorModel& model,
                                  const EditCosts& edits, bool of_time, const PlaceOdds& odds,
                                  double needed);

// Sure of the slip but not of its place: another edit of the same stream a
// few entries from a sure one means the line-up could part the streams there
// as well, and a repair at the wrong one of them would pair every
// place between them wrong. Such an excursion, and those within it, are not
// sure. `excursion_of` is per step, as the steps stand.
std::vector<bool> sure_in_place(const std::vector<AlignedStep>& steps,
                                const std::vector<int>& excursion_of,
                                const std::vector<int>& within, std::vector<bool> sure);

}  // namespace talvorn::timer
