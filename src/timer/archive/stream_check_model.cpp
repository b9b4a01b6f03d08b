// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "timer/archive/stream_check_baseline.hpp"
#include "timer/model/finish_table.hpp"

namespace talvorn::timer {
namespace {

// The hand: gaps shorter than this are a button pressed twice, not a hand
// moving to the next bib; longer ones say nothing of its pace.
constexpr double kDoubleClickS = 0.3;
constexpr double kSteadyGapS = 1.5;
// The quickest steady gaps are the hand at full pace: this share of them.
constexpr double kServiceQuantile = 0.1;
constexpr int kFewestGaps = 8;
constexpr double kDefaultServiceS = 0.55;

// A click this much after the hand was free came when the operator chose,
// not when the hand allowed: its lag is the baseline's.
constexpr double kFreeMarginS = 0.3;
// A page turn takes the hand longer than the model's least: a click after
// one says less of the baseline.
constexpr double kSlowPageTurnS = 0.5;
// No operator clicks a bib sooner than this after its runner's SPACE: a
// line-up that needs a lag below it has paired a bib with a later runner.
constexpr double kLeastLagS = 0.3;

// The noise, however the race went, is never finer than the clock's tenth
// and a hand's tremor; a click further off than these is an outlier.
constexpr double kEarliestFloorS = 0.15;
constexpr double kLateFloorS = 0.25;
constexpr double kResidualReachS = 6.0;
// A click nothing explains costs this much above a perfect one: a pair that
// bad is cheaper to keep than to part with two edits.
constexpr double kOutlierCost = 5.0;
constexpr double kClickedBeforeCost = 8.0;
constexpr double kFirstNoiseS = 1.0;
// How early the clicks come is read from the middle of the early ones: a
// stretch where the baseline lags behind the operator (a catch-up it follows
// only slowly) gives a few clicks seconds early, and their squares would
// widen the noise of the whole race, so that a slip anywhere in it explains
// the clicks hardly better than its neighbours. Half a half-normal lies
// within this many deviations.
constexpr double kHalfNormalMedian = 0.6745;

double quantile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    const auto k = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

int page_of(int cell) {
    return (cell - 1) / kCellsPerPage;
}

double hand_free_s(const StreamSeconds& secs, const OperatorModel& model, int bib) {
    const auto j = static_cast<std::size_t>(bib);
    return secs.hand_s[j] + model.service_s + (secs.page_turned[j] ? model.page_turn_s : 0.0);
}

double estimated_service_s(const StreamSeconds& secs) {
    std::vector<double> gaps;
    for (std::size_t j = 0; j < secs.click_s.size(); ++j) {
        const double gap = secs.click_s[j] - secs.hand_s[j];
        if (!secs.page_turned[j] && gap >= kDoubleClickS && gap <= kSteadyGapS) {
            gaps.push_back(gap);
        }
    }
    if (static_cast<int>(gaps.size()) < kFewestGaps) {
        return kDefaultServiceS;
    }
    return quantile(std::move(gaps), kServiceQuantile);
}

// The baseline from the pairs of a line-up, and the tremor of the free lags
// it was read from.
struct ReadBaseline {
    std::vector<double> at;
    double tremor_s = 0;
    std::vector<double> doubt_s;
};

ReadBaseline baseline_along(const StreamSeconds& secs, const std::vector<AlignedStep>& steps,
                            const OperatorModel& before) {
    std::vector<LagReading> readings(secs.click_s.size());
    std::vector<double> free_lag_s;
    for (const AlignedStep& step : steps) {
        if (step.time < 0 || step.bib < 0) {
            continue;
        }
        const auto j = static_cast<std::size_t>(step.bib);
        const double margin = kFreeMarginS + (secs.page_turned[j] ? kSlowPageTurnS : 0.0);
        const double lag = secs.click_s[j] - secs.time_s[static_cast<std::size_t>(step.time)];
        if (secs.click_s[j] - hand_free_s(secs, before, step.bib) > margin) {
            readings[j] = {true, lag};
            free_lag_s.push_back(lag);
        }
    }
    if (free_lag_s.empty()) {
        // Nothing to read the baseline from: it stays as it was, and as
        // doubtful as a baseline never read.
        ReadBaseline kept{before.baseline_s, 0, {}};
        smoothed_baseline(secs.click_s, readings, 0, &kept.doubt_s);
        return kept;
    }
    const double race_median = std::max(kLeastLagS, quantile(free_lag_s, 0.5));
    ReadBaseline out;
    out.at = smoothed_baseline(secs.click_s, readings, race_median, &out.doubt_s);
    out.tremor_s = free_lag_tremor_s(readings);
    for (double& lag : out.at) {
        lag = std::max(kLeastLagS, lag);
    }
    return out;
}

void settle_noise(const StreamSeconds& secs, const std::vector<AlignedStep>& steps,
                  OperatorModel& model) {
    std::vector<double> early_r;
    double late_sum = 0;
    int late = 0;
    for (const AlignedStep& step : steps) {
        if (step.time < 0 || step.bib < 0) {
            continue;
        }
        const double r = secs.click_s[static_cast<std::size_t>(step.bib)] -
                         expected_click_s(secs, model, step.time, step.bib);
        if (r < 0 && r > -kResidualReachS) {
            early_r.push_back(-r);
        } else if (r >= 0 && r < kResidualReachS) {
            late_sum += r;
            ++late;
        }
    }
    const double early_middle = early_r.empty() ? 0.0 : quantile(std::move(early_r), 0.5);
    model.early_s = std::max(kEarliestFloorS, early_middle / kHalfNormalMedian);
    model.late_s = std::max(kLateFloorS, late > 0 ? late_sum / late : 0.0);
}

}  // namespace

StreamSeconds seconds_of(const RaceStreams& streams) {
    StreamSeconds secs;
    for (const StreamTime& t : streams.times) {
        secs.time_s.push_back(stamp_seconds(t.stamp_us));
    }
    for (std::size_t j = 0; j < streams.bibs.size(); ++j) {
        const StreamBib& b = streams.bibs[j];
        secs.click_s.push_back(stamp_seconds(b.stamp_us));
        // The hand's own action before the click: a correction in between
        // kept it busy, else the click before.
        double hand = j > 0 ? stamp_seconds(streams.bibs[j - 1].stamp_us)
                            : -std::numeric_limits<double>::infinity();
        if (b.previous_action_us != 0 && b.previous_action_us < b.stamp_us) {
            hand = std::max(hand, stamp_seconds(b.previous_action_us));
        }
        secs.hand_s.push_back(hand);
        const bool turned = j > 0 && b.cell > 0 && streams.bibs[j - 1].cell > 0 &&
                            page_of(b.cell) != page_of(streams.bibs[j - 1].cell);
        secs.page_turned.push_back(turned);
    }
    return secs;
}

OperatorModel first_model(const RaceStreams& streams, const StreamSeconds& secs, double lag_s,
                          const OperatorKnowledge* known) {
    return first_model(streams, secs, std::vector<double>(streams.bibs.size(), lag_s), known);
}

OperatorModel first_model(const RaceStreams& streams, const StreamSeconds& secs,
                          std::vector<double> lag_s, const OperatorKnowledge* known) {
    OperatorModel model;
    model.service_s = known && known->service_s > 0 ? known->service_s : estimated_service_s(secs);
    if (known && known->baseline_lag_s.size() == streams.bibs.size()) {
        model.baseline_s = known->baseline_lag_s;
    } else {
        model.baseline_s = std::move(lag_s);
        model.baseline_s.resize(streams.bibs.size(), kLeastLagS);
        for (double& lag : model.baseline_s) {
            lag = std::max(kLeastLagS, lag);
        }
    }
    // Loose, so that a lag that drifts from the first idea costs less; the
    // line-ups after it tighten the noise.
    model.early_s = kFirstNoiseS;
    model.late_s = 2 * kFirstNoiseS;
    settle_costs(model);
    return model;
}

OperatorModel refined_model(const StreamSeconds& secs, const std::vector<AlignedStep>& steps,
                            const OperatorModel& before, const OperatorKnowledge* known) {
    OperatorModel model = before;
    double tremor_s = 0;
    if (!known || known->baseline_lag_s.size() != secs.click_s.size()) {
        ReadBaseline read = baseline_along(secs, steps, before);
        model.baseline_s = std::move(read.at);
        model.baseline_doubt_s = std::move(read.doubt_s);
        tremor_s = read.tremor_s;
    }
    settle_noise(secs, steps, model);
    // The baseline was smoothed through the free lags, so they fall nearer
    // it than their own tremor: early clicks are no rarer than that.
    model.early_s = std::max(model.early_s, tremor_s);
    settle_costs(model);
    return model;
}

double expected_click_s(const StreamSeconds& secs, const OperatorModel& model, int time, int bib) {
    const auto j = static_cast<std::size_t>(bib);
    return std::max(secs.time_s[static_cast<std::size_t>(time)] + model.baseline_s[j],
                    hand_free_s(secs, model, bib));
}

double pair_cost(const StreamSeconds& secs, const OperatorModel& model, int time, int bib) {
    const double r =
        secs.click_s[static_cast<std::size_t>(bib)] - expected_click_s(secs, model, time, bib);
    // A click sooner than the model's moment is as rare as the lag's own
    // wander makes it (a normal half); a later one is a hesitation, a
    // slower hand (an exponential half). The two halves make one density.
    const double misfit = r < 0 ? r * r * model.early_weight : r * model.late_weight;
    // A bib clicked before its runner's SPACE was ever pressed is no hand's
    // doing: the pair is another runner's time.
    if (secs.click_s[static_cast<std::size_t>(bib)] < secs.time_s[static_cast<std::size_t>(time)]) {
        return model.cost_floor + kClickedBeforeCost;
    }
    return model.cost_floor + std::min(misfit, kOutlierCost);
}

void settle_costs(OperatorModel& model) {
    const double half_normal = std::sqrt(std::acos(-1.0) / 2);
    model.cost_floor = std::log(model.early_s * half_normal + model.late_s);
    model.early_weight = 1 / (2 * model.early_s * model.early_s);
    model.late_weight = 1 / model.late_s;
}

bool neighbouring_cells(int a, int b) {
    if (a < 1 || b < 1 || page_of(a) != page_of(b)) {
        return false;
    }
    // Cells run down each grid column of 25 lines, then on to the next column.
    constexpr int kLines = 25;
    const int ia = (a - 1) % kCellsPerPage;
    const int ib = (b - 1) % kCellsPerPage;
    const int lines_apart = std::abs(ia % kLines - ib % kLines);
    const int columns_apart = std::abs(ia / kLines - ib / kLines);
    return lines_apart + columns_apart == 1;
}

}  // namespace talvorn::timer
