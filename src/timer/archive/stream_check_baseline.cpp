// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_baseline.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace talvorn::timer {
namespace {

// The baseline moves a few tenths in five seconds: a line through the free
// lags within about a second explains it, and where the hand was busy for
// longer (a pack) the line reaches to the nearest few free clicks either side
// (this many more than the nearest for a steady hand, up to the most for a
// shaky one, whose lags need more of them to say the baseline as well).
constexpr double kLeastReachS = 1.0;
constexpr double kNearestSteady = 2;
constexpr double kNearestShaky = 30;
constexpr double kSteadyTremorS = 0.2;
constexpr double kReaches = 3.0;  // lags further than this many reaches weigh nothing
constexpr double kDrawEvery = 0.25;
// A free lag this far off the line is not the baseline (a click that waited
// on a slow page turn, or one paired with another runner's time): the line
// is drawn again without it, each time a little tighter.
constexpr double kTrimS = 0.4;
constexpr int kFits = 3;

// Too few free clicks to tell a tremor: taken as a steady hand's.
constexpr std::size_t kFewestSteps = 8;
constexpr double kMedianToDeviation = 0.6745;

struct Line {
    double at_moment = 0;
    double slope = 0;
};

// The distance from `at` of the free moment `nearest` places beyond the nearest.
double reach_s(const std::vector<double>& free_s, double at, std::size_t nearest) {
    auto after = static_cast<std::size_t>(std::lower_bound(free_s.begin(), free_s.end(), at) -
                                          free_s.begin());
    std::size_t before = after;  // free_s[before - 1] is the next one back
    double distance = 0;
    for (std::size_t taken = 0; taken <= nearest; ++taken) {
        const bool back = before > 0;
        const bool ahead = after < free_s.size();
        if (!back && !ahead) {
            break;
        }
        if (back && (!ahead || at - free_s[before - 1] <= free_s[after] - at)) {
            distance = at - free_s[--before];
        } else {
            distance = free_s[after++] - at;
        }
    }
    return std::max(kLeastReachS, distance);
}

// The tremor of the free lags: from one free click to the next the
// baseline hardly moves, so their differences are the tremor's (a robust
// spread, scaled to a deviation of one lag).
double tremor_s(const std::vector<double>& lags) {
    std::vector<double> steps;
    for (std::size_t k = 1; k < lags.size(); ++k) {
        steps.push_back(std::fabs(lags[k] - lags[k - 1]));
    }
    if (steps.size() < kFewestSteps) {
        return kSteadyTremorS;
    }
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle / (kMedianToDeviation * std::sqrt(2.0));
}

// A steady hand's lags say the baseline from a few; a shaky one's need
// more of them, as the square of the tremor, to say it as well.
std::size_t nearest_for(double tremor) {
    const double ratio = tremor / kSteadyTremorS;
    return static_cast<std::size_t>(
        std::clamp(kNearestSteady * ratio * ratio, kNearestSteady, kNearestShaky));
}

// The line through the free lags about `at` (weighted by their distance in
// reaches), drawn again without those far off it: its height at `at`.
double line_at(const std::vector<double>& free_s, const std::vector<double>& free_lag_s, double at,
               double reach, double fallback_s, std::vector<double>& weight) {
    const auto first = static_cast<std::size_t>(
        std::lower_bound(free_s.begin(), free_s.end(), at - kReaches * reach) - free_s.begin());
    auto end = first;
    while (end < free_s.size() && free_s[end] <= at + kReaches * reach) {
        ++end;
    }
    weight.clear();
    for (std::size_t k = first; k < end; ++k) {
        const double u = (free_s[k] - at) / reach;
        weight.push_back(std::exp(-0.5 * u * u));
    }
    Line line{fallback_s, 0};
    bool fitted = false;
    for (int fit = 0; fit < kFits; ++fit) {
        // Weighted least squares of lag on the moment's distance from `at`.
        double sw = 0;
        double sx = 0;
        double sy = 0;
        double sxx = 0;
        double sxy = 0;
        const double trim = kTrimS * static_cast<double>(kFits - fit);
        for (std::size_t k = first; k < end; ++k) {
            const double dt = free_s[k] - at;
            if (fitted && std::fabs(free_lag_s[k] - (line.at_moment + line.slope * dt)) > trim) {
                continue;
            }
            const double w = weight[k - first];
            sw += w;
            sx += w * dt;
            sy += w * free_lag_s[k];
            sxx += w * dt * dt;
            sxy += w * dt * free_lag_s[k];
        }
        if (sw <= 0) {
            break;
        }
        const double mean_dt = sx / sw;
        const double mean_lag = sy / sw;
        const double spread = sxx / sw - mean_dt * mean_dt;
        line.slope = spread > 1e-9 ? (sxy / sw - mean_dt * mean_lag) / spread : 0.0;
        line.at_moment = mean_lag - line.slope * mean_dt;
        fitted = true;
    }
    return line.at_moment;
}

}  // namespace

std::vector<double> smoothed_free_lags(const std::vector<double>& free_s,
                                       const std::vector<double>& free_lag_s,
                                       const std::vector<double>& at_s, double fallback_s) {
    std::vector<double> baseline(at_s.size(), fallback_s);
    if (free_s.empty()) {
        return baseline;
    }
    const std::size_t nearest = nearest_for(tremor_s(free_lag_s));
    std::vector<double> weight;
    // Where the reach is long (a shaky hand, a thin field) the line is drawn
    // at moments a share of it apart and read in between in straight lines.
    std::size_t drawn = 0;
    double drawn_at = 0;
    double drawn_reach = 0;
    for (std::size_t j = 0; j < at_s.size(); ++j) {
        const bool last = j + 1 == at_s.size();
        if (j > 0 && !last && at_s[j] - drawn_at < kDrawEvery * drawn_reach) {
            continue;
        }
        const double reach = reach_s(free_s, at_s[j], nearest);
        baseline[j] = line_at(free_s, free_lag_s, at_s[j], reach, fallback_s, weight);
        for (std::size_t k = drawn + 1; k < j; ++k) {
            const double share = (at_s[k] - drawn_at) / std::max(1e-9, at_s[j] - drawn_at);
            baseline[k] = baseline[drawn] + share * (baseline[j] - baseline[drawn]);
        }
        drawn = j;
        drawn_at = at_s[j];
        drawn_reach = reach;
    }
    return baseline;
}

}  // namespace talvorn::timer
