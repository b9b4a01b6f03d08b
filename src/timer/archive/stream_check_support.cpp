// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace talvorn::timer {
namespace {

// An edit is weighed against line-ups with no edit of its stream this many
// entries either side of it: inside a pack an edit may sit a few places off,
// and that is no doubt about the slip.
constexpr int kSupportReach = 10;
// A centre is moved to only when its three places hold clearly more of the
// weight than those of the edit as lined up: near ties stay where the
// line-up (and the double press or stray click it was moved to) put them.
constexpr double kClearlyMore = 1.5;
// The other line-up's model is refitted from its own pairs this many times.
constexpr int kRefits = 2;
// A better line-up found while weighing is taken at most this many times.
constexpr int kPolishRounds = 4;
constexpr double kBetterBy = 1e-6;
// A baseline whose deviation within reach of a place exceeds this is taken
// as doubted there: half a second, against the second or so of lateness
// that tells one place in a pack from the next. Chosen on simulated races:
// below it, the widened odds leave uncertain as many findings named right
// as named wrong.
constexpr double kDoubtedBaselineS = 0.5;
// Entries from the race's end within which a repair moves few pairs.
constexpr int kNearTheEnd = 3 * kSupportReach;

void rule_out_near(std::vector<double>& lone, int at) {
    const int last = static_cast<int>(lone.size()) - 1;
    for (int k = std::max(0, at - kSupportReach); k <= std::min(last, at + kSupportReach); ++k) {
        lone[static_cast<std::size_t>(k)] = std::numeric_limits<double>::infinity();
    }
}

// Judged by the model fitted to the edited line-up, the other line-up would
// lose whatever its pairs were, and a stretch that only looks shifted because
// the baseline followed the shift would look sure: so it gets its own model.
LinedUp without_edit(const StreamSeconds& secs, const LinedUp& best, const EditCosts& edits,
                     const AlignedStep& step, const OperatorKnowledge* known, AlignTable& table) {
    EditCosts without = edits;
    if (step.time >= 0) {
        rule_out_near(without.lone_time, step.time);
    } else {
        rule_out_near(without.lone_bib, step.bib);
    }
    LinedUp other{align(secs, best.model, without, table), best.model};
    LinedUp kept = other;
    for (int k = 0; k < kRefits && std::isfinite(other.alignment.cost); ++k) {
        other.model = refined_model(secs, other.alignment.steps, other.model, known);
        other.alignment = align(secs, other.model, without, table);
        if (other.alignment.cost < kept.alignment.cost) {
            kept = other;
        }
    }
    return kept;
}

}  // namespace

Excursions excursions_of(const std::vector<AlignedStep>& steps) {
    struct Open {
        int apart_before = 0;
        int excursion = 0;
    };
    Excursions out;
    out.of_step.assign(steps.size(), -1);
    std::vector<Open> open;
    int apart = 0;  // times taken less bibs taken
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (steps[k].time >= 0 && steps[k].bib >= 0) {
            continue;
        }
        const int after = apart + (steps[k].time >= 0 ? 1 : -1);
        if (!open.empty() && open.back().apart_before == after) {
            out.of_step[k] = open.back().excursion;
            open.pop_back();
        } else {
            const auto excursion = static_cast<int>(out.within.size());
            out.within.push_back(open.empty() ? -1 : open.back().excursion);
            open.push_back({apart, excursion});
            out.of_step[k] = excursion;
        }
        apart = after;
    }
    return out;
}

Weighed weigh_excursions(const StreamSeconds& secs, LinedUp& best, const EditCosts& edits,
                         const OperatorKnowledge* known, AlignTable& table) {
    for (int round = 0;; ++round) {
        Weighed weighed;
        const std::vector<AlignedStep>& steps = best.alignment.steps;
        weighed.excursions = excursions_of(steps);
        weighed.support.assign(weighed.excursions.within.size(),
                               std::numeric_limits<double>::infinity());
        std::optional<LinedUp> better;
        for (std::size_t k = 0; k < steps.size() && !better; ++k) {
            const int e = weighed.excursions.of_step[k];
            if (e < 0) {
                continue;
            }
            LinedUp other = without_edit(secs, best, edits, steps[k], known, table);
            const double cost = other.alignment.cost;
            if (cost < best.alignment.cost - kBetterBy && round < kPolishRounds) {
                better = std::move(other);
                continue;
            }
            // An excursion is as sure as its weakest edit.
            const double support = std::isfinite(cost) ? std::max(0.0, cost - best.alignment.cost)
                                                       : std::numeric_limits<double>::infinity();
            auto& weakest = weighed.support[static_cast<std::size_t>(e)];
            weakest = std::min(weakest, support);
        }
        if (!better) {
            return weighed;
        }
        best = std::move(*better);
    }
}

std::vector<bool> sure_excursions(const Weighed& weighed, const SureSupport& threshold) {
    std::vector<int> edits(weighed.support.size(), 0);
    for (const int e : weighed.excursions.of_step) {
        if (e >= 0) {
            ++edits[static_cast<std::size_t>(e)];
        }
    }
    // An excursion opens after the one it lies within: the outer one is
    // settled first.
    std::vector<bool> sure(weighed.support.size());
    for (std::size_t e = 0; e < sure.size(); ++e) {
        const int within = weighed.excursions.within[e];
        const double needed = edits[e] > 1 ? threshold.excursion : threshold.parting;
        sure[e] =
            weighed.support[e] >= needed && (within < 0 || sure[static_cast<std::size_t>(within)]);
    }
    return sure;
}

PlaceOdds place_odds(const std::vector<double>& lone_cost, int at) {
    const int first = std::max(0, at - kSupportReach);
    const int last = std::min(static_cast<int>(lone_cost.size()) - 1, at + kSupportReach);
    double least = std::numeric_limits<double>::infinity();
    for (int q = first; q <= last; ++q) {
        least = std::min(least, lone_cost[static_cast<std::size_t>(q)]);
    }
    if (!std::isfinite(least)) {
        return {at, 0};
    }
    std::vector<double> weight;
    double whole = 0;
    for (int q = first; q <= last; ++q) {
        weight.push_back(std::exp(least - lone_cost[static_cast<std::size_t>(q)]));
        whole += weight.back();
    }
    const auto near = [&](int centre) {
        double sum = 0;
        for (int q = std::max(first, centre - 1); q <= std::min(last, centre + 1); ++q) {
            sum += weight[static_cast<std::size_t>(q - first)];
        }
        return sum;
    };
    PlaceOdds out{at, 0};
    double best = near(at);
    for (int q = std::max(first, at - 2); q <= std::min(last, at + 2); ++q) {
        if (near(q) > best * kClearlyMore) {
            out.centre = q;
            best = near(q);
        }
    }
    const double elsewhere = whole - best;
    out.log_odds =
        elsewhere > 0 ? std::log(best / elsewhere) : std::numeric_limits<double>::infinity();
    return out;
}

bool clear_where_baseline_doubted(const StreamSeconds& secs, const OperatorModel& model,
                                  const EditCosts& edits, bool of_time, const PlaceOdds& odds,
                                  double needed) {
    const auto entries = static_cast<int>(of_time ? secs.time_s.size() : secs.click_s.size());
    if (entries - odds.centre > kNearTheEnd) {
        return true;
    }
    const std::vector<double>& doubt_s = model.baseline_doubt_s;
    double doubt = 0;
    const int last = static_cast<int>(doubt_s.size()) - 1;
    for (int j = std::max(0, odds.centre - kSupportReach);
         j <= std::min(last, odds.centre + kSupportReach); ++j) {
        doubt = std::max(doubt, doubt_s[static_cast<std::size_t>(j)]);
    }
    if (doubt <= kDoubtedBaselineS) {
        return true;
    }
    OperatorModel widened = model;
    widened.early_s = std::hypot(model.early_s, doubt);
    widened.late_s = model.late_s + doubt;
    settle_costs(widened);
    const LoneCosts lone = lone_costs(secs, widened, edits);
    const PlaceOdds again = place_odds(of_time ? lone.time : lone.bib, odds.centre);
    return again.centre == odds.centre && again.log_odds >= needed;
}

std::vector<bool> sure_in_place(const std::vector<AlignedStep>& steps,
                                const std::vector<int>& excursion_of,
                                const std::vector<int>& within, std::vector<bool> sure) {
    const auto entry = [](const AlignedStep& s) { return s.time >= 0 ? s.time : s.bib; };
    std::vector<bool> doubted(sure.size(), false);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const int e = excursion_of[k];
        if (e < 0 || !sure[static_cast<std::size_t>(e)]) {
            continue;
        }
        for (std::size_t o = 0; o < steps.size(); ++o) {
            const int other = excursion_of[o];
            if (other < 0 || other == e || (steps[o].time >= 0) != (steps[k].time >= 0)) {
                continue;
            }
            if (std::abs(entry(steps[o]) - entry(steps[k])) <= kSupportReach) {
                doubted[static_cast<std::size_t>(e)] = true;
            }
        }
    }
    for (std::size_t e = 0; e < sure.size(); ++e) {
        const int outer = within[e];
        sure[e] = sure[e] && !doubted[e] && (outer < 0 || sure[static_cast<std::size_t>(outer)]);
    }
    return sure;
}

}  // namespace talvorn::timer
