// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stream check's edits as the merge reads and amends them, in the
// numbers of that check's own steps. Not for other callers than the merge.

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "timer/archive/stream_check.hpp"

namespace talvorn::results {

struct CheckEdits {
    timer::StreamCheck check;                   // its findings in step order
    std::set<int> both_timers_kept;             // steps the check would have dropped as extra times
    std::set<int> lone_bibs_kept;               // steps the check would have dropped as extra bibs
    std::vector<std::pair<int, int>> rejoined;  // steps paired as recorded again, first and last
};

// A fresh check's edits: its findings walked in step order (the check tells
// them in place order, which is not always the order of its steps), and
// nothing kept of an earlier check's, whose steps' numbers are not these.
void start_check_edits(CheckEdits& edits, timer::StreamCheck check);

// A bib left alone and a time left alone (not a doubtful press, by
// `doubtful_time` of the time's index) within twelve steps: with two timers a
// runner is all but never missed by both, so two edits that part and rejoin
// the streams are the chute's lag climbing in a pack, not slips. The steps
// between are paired as recorded again and named in `rejoined`.
void rejoin_cancelling_edits(CheckEdits& edits, const std::function<bool(int)>& doubtful_time);

}  // namespace talvorn::results
