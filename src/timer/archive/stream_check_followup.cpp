// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_followup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "timer/archive/stream_check_kinds.hpp"

namespace talvorn::timer {
namespace {

// How much worse the stretches paired straight may explain the race, all
// together, for their excursions to count as the line-up's artefacts, in the
// pair costs' unit (natural log of likelihood). Chosen on simulated races:
// within it, nearly every such excursion lay on a sound race or away from
// every slip; the few real ones were two slips that leave no sign of their
// own (a missed SPACE and a missed click) a few places apart, which the
// lags alone hardly tell from a shifted stretch either.
constexpr double kArtefactMargin = 10;
// The model is refitted to a pairing this many times.
constexpr int kRefits = 2;
// An edit of the same stream this near a finding could have been its place.
constexpr int kOtherPlaceReach = 10;

double cost_under(const StreamSeconds& secs, const OperatorModel& model, const EditCosts& edits,
                  const std::vector<AlignedStep>& steps) {
    double cost = 0;
    for (const AlignedStep& s : steps) {
        if (s.time >= 0 && s.bib >= 0) {
            cost += pair_cost(secs, model, s.time, s.bib);
        } else if (s.time >= 0) {
            cost += edits.lone_time[static_cast<std::size_t>(s.time)];
        } else {
            cost += edits.lone_bib[static_cast<std::size_t>(s.bib)];
        }
    }
    return cost;
}

// How well a pairing explains the race under the best of the check's model
// and models refitted to the pairing's own pairs.
double fitted_cost(const StreamSeconds& secs, const OperatorModel& model, const EditCosts& edits,
                   const OperatorKnowledge* known, const std::vector<AlignedStep>& steps) {
    OperatorModel fitted = model;
    double best = cost_under(secs, fitted, edits, steps);
    for (int k = 0; k < kRefits; ++k) {
        fitted = refined_model(secs, steps, fitted, known);
        best = std::min(best, cost_under(secs, fitted, edits, steps));
    }
    return best;
}

// The steps first..last paired one for one, in order: an excursion's
// stretch holds as many times as bibs.
void pair_straight(const std::vector<AlignedStep>& steps, std::size_t first, std::size_t last,
                   std::vector<AlignedStep>& out) {
    std::vector<int> times;
    std::vector<int> bibs;
    for (std::size_t k = first; k <= last; ++k) {
        if (steps[k].time >= 0) {
            times.push_back(steps[k].time);
        }
        if (steps[k].bib >= 0) {
            bibs.push_back(steps[k].bib);
        }
    }
    for (std::size_t p = 0; p < times.size() && p < bibs.size(); ++p) {
        out.push_back({times[p], bibs[p]});
    }
}

int entry_of(const AlignedStep& step) {
    return step.time >= 0 ? step.time : step.bib;
}

// A line-up as the follow-up changes it, and the check's finding at each of
// its steps (-1 for a pair).
struct LineUp {
    std::vector<AlignedStep> steps;
    std::vector<int> finding_at;
};

// The line-up with steps first..last paired straight: its two edits and the
// pairs between them become one pair fewer.
LineUp straightened(const LineUp& from, std::size_t first, std::size_t last) {
    const auto at = [](std::size_t k) { return static_cast<std::ptrdiff_t>(k); };
    LineUp out;
    out.steps.assign(from.steps.begin(), from.steps.begin() + at(first));
    pair_straight(from.steps, first, last, out.steps);
    out.steps.insert(out.steps.end(), from.steps.begin() + at(last) + 1, from.steps.end());
    out.finding_at.assign(from.finding_at.begin(), from.finding_at.begin() + at(first));
    out.finding_at.insert(out.finding_at.end(), last - first, -1);
    out.finding_at.insert(out.finding_at.end(), from.finding_at.begin() + at(last) + 1,
                          from.finding_at.end());
    return out;
}

// The check made an edit cheaper where its entry bears a slip's own sign (a
// second SPACE or click a moment after the one before, a click on the cell
// beside the one before or after it): there a slip is likelier than a
// runner, and an excursion may well be two real slips.
struct SlipSigns {
    explicit SlipSigns(const EditCosts& edits) : edits_(edits) {
        for (const std::vector<double>* costs : {&edits.lone_time, &edits.lone_bib}) {
            for (const double c : *costs) {
                plain_ = std::isfinite(c) ? std::max(plain_, c) : plain_;
            }
        }
    }
    bool at(const AlignedStep& s) const {
        const double c = s.time >= 0 ? edits_.lone_time[static_cast<std::size_t>(s.time)]
                                     : edits_.lone_bib[static_cast<std::size_t>(s.bib)];
        return c < plain_;
    }

  private:
    const EditCosts& edits_;
    double plain_ = 0;
};

}  // namespace

void follow_up(const RaceStreams& streams, const StreamSeconds& secs, const OperatorModel& model,
               const EditCosts& edits, const OperatorKnowledge* known, StreamCheck& check) {
    if (check.more_than_slips) {
        return;  // a cascade is said as one, whatever its parts
    }
    LineUp line{check.steps, std::vector<int>(check.steps.size(), -1)};
    for (std::size_t f = 0; f < check.findings.size(); ++f) {
        line.finding_at[static_cast<std::size_t>(check.findings[f].step)] = static_cast<int>(f);
    }
    const SlipSigns signs(edits);
    // An edit that may go: uncertain, and without a slip's sign.
    const auto may_go = [&](const LineUp& l, std::size_t k) {
        const int f = l.finding_at[k];
        return !(f >= 0 && check.findings[static_cast<std::size_t>(f)].sure) &&
               !signs.at(l.steps[k]);
    };
    double chosen = -1;  // how well the check's own line-up explains the race
    std::vector<AlignedStep> gone;
    for (;;) {
        // Two edits of opposite streams with none between them hold a
        // stretch paired one off from both sides. The one whose straight
        // pairing explains the race best goes, while all that went still
        // explain it about as well as the check's line-up.
        std::optional<LineUp> cheapest;
        std::pair<AlignedStep, AlignedStep> its_edits;
        double least = std::numeric_limits<double>::infinity();
        std::size_t previous = line.steps.size();
        for (std::size_t k = 0; k < line.steps.size(); ++k) {
            const AlignedStep& s = line.steps[k];
            if (s.time >= 0 && s.bib >= 0) {
                continue;
            }
            if (previous < k && (line.steps[previous].time >= 0) != (s.time >= 0) &&
                may_go(line, previous) && may_go(line, k)) {
                if (chosen < 0) {
                    chosen = fitted_cost(secs, model, edits, known, check.steps);
                }
                LineUp tried = straightened(line, previous, k);
                const double cost = fitted_cost(secs, model, edits, known, tried.steps);
                if (cost < least) {
                    least = cost;
                    its_edits = {line.steps[previous], s};
                    cheapest = std::move(tried);
                }
            }
            previous = k;
        }
        if (!cheapest || !(least - chosen < kArtefactMargin)) {
            break;
        }
        gone.push_back(its_edits.first);
        gone.push_back(its_edits.second);
        line = std::move(*cheapest);
    }
    if (gone.empty()) {
        return;
    }
    // The findings that stay follow their steps; an edit that went within
    // reach of one of its own stream is a place the line-up could have put
    // it as well.
    std::vector<Finding> kept;
    for (std::size_t k = 0; k < line.steps.size(); ++k) {
        if (line.finding_at[k] < 0) {
            continue;
        }
        Finding f = check.findings[static_cast<std::size_t>(line.finding_at[k])];
        f.step = static_cast<int>(k);
        f.lag_before_s = paired_lag_beside(streams, line.steps, k, -1);
        f.lag_after_s = paired_lag_beside(streams, line.steps, k, +1);
        const AlignedStep& own = line.steps[k];
        for (const AlignedStep& g : gone) {
            const int apart = std::abs(entry_of(g) - entry_of(own));
            if ((g.time >= 0) == (own.time >= 0) && apart > 0 && apart <= kOtherPlaceReach) {
                f.other_places.push_back(entry_of(g) + 1);
            }
        }
        std::sort(f.other_places.begin(), f.other_places.end());
        kept.push_back(f);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Finding& a, const Finding& b) { return a.place < b.place; });
    check.steps = std::move(line.steps);
    check.findings = std::move(kept);
}

}  // namespace talvorn::timer
