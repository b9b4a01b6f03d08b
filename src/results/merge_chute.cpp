// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <set>

#include "results/crew_merger.hpp"

namespace talvorn::results {

bool Merger::pair_by_place_when_counts_agree() {
    if (bib_sources_.empty() ||
        !std::all_of(bib_sources_.begin(), bib_sources_.end(),
                     [](const Station* s) { return s->role == StationRole::Bibs; })) {
        return false;
    }
    const bool doubtful = std::any_of(times_.times.begin(), times_.times.end(),
                                      [](const MergedTime& t) { return t.doubtful; });
    if (doubtful || streams_.bibs.size() != times_.times.size()) {
        return false;
    }
    std::set<int> entered;
    for (const auto& b : streams_.bibs) {
        if (b.bib != timer::kUnknownRunnerBib && !entered.insert(b.bib).second) {
            return false;  // a bib twice: one of its places is not its own
        }
    }
    included_.assign(times_.times.size(), true);
    fill_time_stream();
    check_ = {};
    check_.steps = recorded_steps(streams_);
    return true;
}

}  // namespace talvorn::results
