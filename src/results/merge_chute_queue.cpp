// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_chute_queue.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

namespace talvorn::results::chute {

namespace {

// When each runner's walk is known, its reaching the recorder is still
// this unsure (s); and no entry is less likely than this.
constexpr double kSureReachS = 0.05;
constexpr double kLeastLikelihood = 1e-300;
// An entry this many services after the one before found the recorder free.
constexpr double kFreeServices = 2.5;
// The front of a field, before a bib let by or a double kept moves the lags.
constexpr std::size_t kFirstEntries = 15;
constexpr double kNarrowestServiceSpreadS = 0.15;
constexpr double kNarrowestWalkSpreadS = 1.0;
constexpr double kFirstGuessWalkSpreadS = 3.0;
constexpr double kWidestWalkSpreadS = 6.0;
// A service's shape is read from no fewer queued gaps; beyond so many in a
// row, and for this share of every entry, a normal spread stands for it.
constexpr std::size_t kFewestQueuedGaps = 30;
constexpr int kMostServicesInARow = 7;
constexpr double kUnshapedShare = 0.03;
constexpr double kNarrowestKernelS = 0.15;
constexpr double kShapeSpreads = 3.0;
// The walk is fitted within this many grid steps either side of its first estimate.
constexpr int kWalkFitSteps = 16;

using timer::stamp_seconds;

double normal_density(double z) {
    return 0.3989422804014327 * std::exp(-0.5 * z * z);
}

// Of a normal spread, the share below z spreads.
double normal_below(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double spread_of(const std::vector<double>& values, double centre) {
    std::vector<double> deviations;
    for (double v : values) {
        deviations.push_back(std::abs(v - centre));
    }
    return 1.4826 * median_of(deviations);
}

// The queued gaps as they spread, smoothed by a normal kernel, and their
// sums of up to kMostServicesInARow.
std::shared_ptr<const ServiceShape> service_shape(const std::vector<double>& queued,
                                                  const ChutePace& pace) {
    if (queued.size() < kFewestQueuedGaps) {
        return nullptr;
    }
    auto shape = std::make_shared<ServiceShape>();
    shape->mean_s = pace.service_s;
    shape->spread_s = pace.service_spread_s;
    const double width =
        std::max(kNarrowestKernelS,
                 1.06 * pace.service_spread_s * std::pow(static_cast<double>(queued.size()), -0.2));
    const double longest = *std::max_element(queued.begin(), queued.end()) + 4 * width;
    const auto bins = static_cast<std::size_t>(longest / shape->bin_s) + 1;
    std::vector<double> one(bins, 0.0);
    for (std::size_t b = 0; b < bins; ++b) {
        const double x = (static_cast<double>(b) + 0.5) * shape->bin_s;
        for (const double g : queued) {
            one[b] += normal_density((x - g) / width) / width;
        }
        one[b] /= static_cast<double>(queued.size());
    }
    shape->density.push_back(one);
    for (int served = 2; served <= kMostServicesInARow; ++served) {
        const std::vector<double>& before = shape->density.back();
        std::vector<double> sum(before.size() + bins - 1, 0.0);
        for (std::size_t a = 0; a < before.size(); ++a) {
            for (std::size_t b = 0; b < bins; ++b) {
                sum[a + b] += before[a] * one[b] * shape->bin_s;
            }
        }
        shape->density.push_back(std::move(sum));
    }
    return shape;
}

}  // namespace

// The service from the gaps between entries: the shortest ones are runners
// waiting in the queue, one service apart.
void estimate_service(const std::vector<timer::StreamBib>& bibs, ChutePace& pace) {
    std::vector<double> gaps;
    for (std::size_t j = 1; j < bibs.size(); ++j) {
        gaps.push_back(stamp_seconds(bibs[j].stamp_us - bibs[j - 1].stamp_us));
    }
    if (gaps.empty()) {
        pace.service_s = 1;
        pace.service_spread_s = kNarrowestServiceSpreadS;
        return;
    }
    std::sort(gaps.begin(), gaps.end());
    const double shortest = gaps[gaps.size() / 10];
    std::vector<double> queued;
    for (double g : gaps) {
        if (g <= 2 * shortest) {
            queued.push_back(g);
        }
    }
    pace.service_s = median_of(queued);
    pace.service_spread_s = std::max(kNarrowestServiceSpreadS, spread_of(queued, pace.service_s));
    // Free entries that came soon after the one before are no services:
    // the shape is read from the gaps near the services' middle.
    std::vector<double> services;
    for (double g : queued) {
        if (std::abs(g - pace.service_s) <= kShapeSpreads * pace.service_spread_s) {
            services.push_back(g);
        }
    }
    pace.service_shape = service_shape(services, pace);
}

double ServiceShape::of(int served, double seconds) const {
    const double spread = std::sqrt(static_cast<double>(served)) * spread_s;
    const double normal = normal_density((seconds - served * mean_s) / spread) / spread;
    const auto row = static_cast<std::size_t>(served - 1);
    if (row >= density.size() || seconds < 0) {
        return normal;
    }
    const auto bin = static_cast<std::size_t>(seconds / bin_s);
    const double shaped = bin < density[row].size() ? density[row][bin] : 0;
    return (1 - kUnshapedShare) * shaped + kUnshapedShare * normal;
}

// The walk from the entries the recorder was free for (far more than a
// service after the entry before), each with the time `time_of` gives it.
void estimate_walk(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
                   const std::function<int(std::size_t)>& time_of, ChutePace& pace) {
    std::vector<double> lags;
    int frees = 0;
    for (std::size_t j = 0; j < bibs.size(); ++j) {
        const bool free = j == 0 || stamp_seconds(bibs[j].stamp_us - bibs[j - 1].stamp_us) >
                                        kFreeServices * pace.service_s;
        frees += free ? 1 : 0;
        const int t = time_of(j);
        if (free && t >= 0) {
            lags.push_back(
                stamp_seconds(bibs[j].stamp_us - times[static_cast<std::size_t>(t)].stamp_us));
        }
    }
    pace.walk_s = median_of(lags);
    pace.walk_spread_s =
        std::clamp(spread_of(lags, pace.walk_s), kNarrowestWalkSpreadS, kWidestWalkSpreadS);
    pace.free_share =
        bibs.empty() ? 1 : static_cast<double>(frees) / static_cast<double>(bibs.size());
}

// Paired as recorded, a bib let by or a double kept moves every lag after it
// by a runner's gap, and at the back of a field that is many seconds. A
// first guess from the race's first entries the recorder was free for,
// before any time that may be a double.
void first_guess_walk(const std::vector<ChuteTime>& times,
                      const std::vector<timer::StreamBib>& bibs, ChutePace& pace) {
    std::vector<double> lags;
    for (std::size_t j = 0; j < bibs.size() && j < times.size() && j < kFirstEntries; ++j) {
        if (times[j].optional) {
            break;  // as recorded, the pairs after it may be one out
        }
        if (j == 0 || stamp_seconds(bibs[j].stamp_us - bibs[j - 1].stamp_us) >
                          kFreeServices * pace.service_s) {
            lags.push_back(stamp_seconds(bibs[j].stamp_us - times[j].stamp_us));
        }
    }
    pace.walk_s = median_of(lags);
    pace.walk_spread_s = kFirstGuessWalkSpreadS;
}

double Scorer::pair_at(const Queue& queue, double press, std::size_t j) const {
    const double entry = stamp_seconds(bibs_[j].stamp_us);
    // The lag (press to entry) when the recorder is free, and its spread.
    double lag = pace_.walk_s;
    double lag_spread = pace_.walk_spread_s;
    if (known_ != nullptr && j < known_->walk_s.size()) {
        lag = known_->walk_s[j] + known_->service_s;
        lag_spread = known_->service_spread_s;
    }
    const double service = pace_.service_s;
    const double service_spread = pace_.service_spread_s;
    const double reach_spread = std::sqrt(std::max(
        lag_spread * lag_spread - service_spread * service_spread, kSureReachS * kSureReachS));
    const double reaches = press + lag - service;
    double likelihood = 0;
    if (queue.last_entry_us) {
        // The runner waiting: reached the recorder before it was free.
        const double free_from = stamp_seconds(*queue.last_entry_us) + queue.let_by * service;
        const int served = queue.let_by + 1;
        const double last = stamp_seconds(*queue.last_entry_us);
        const double services =
            pace_.service_shape
                ? pace_.service_shape->of(served, entry - last)
                : normal_density((entry - free_from - service) /
                                 (std::sqrt(static_cast<double>(served)) * service_spread)) /
                      (std::sqrt(static_cast<double>(served)) * service_spread);
        likelihood += normal_below((free_from - reaches) / reach_spread) * services;
    }
    // Or the recorder free when the runner reached it.
    likelihood += normal_density((entry - press - lag) / lag_spread) / lag_spread;
    return -std::log(std::max(likelihood, kLeastLikelihood));
}

// The entries the recorder was free for are the runners who reached it
// late, so their lags overstate the walk; the walk (its mean and spread)
// that makes a line-up likeliest counts the runners who waited too.
void fit_walk(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
              const std::vector<timer::AlignedStep>& steps, const std::vector<bool>& dropped,
              const ChuteKnowledge* known, ChutePace& pace) {
    auto cost = [&](double walk, double spread) {
        ChutePace tried = pace;
        tried.walk_s = walk;
        tried.walk_spread_s = spread;
        return Scorer(times, bibs, tried, known).path(steps, dropped);
    };
    // Each in turn, over a coarse then a fine grid.
    struct Round {
        double step;
        int walk_steps;
        bool whole_spread;  // every spread, else only around the one found
    };
    for (const Round round : {Round{0.5, kWalkFitSteps, true}, Round{0.1, 5, false}}) {
        const double centre = pace.walk_s;
        double best = cost(pace.walk_s, pace.walk_spread_s);
        for (int k = -round.walk_steps; k <= round.walk_steps; ++k) {
            const double walk = centre + k * round.step;
            if (const double c = cost(walk, pace.walk_spread_s); c < best) {
                best = c;
                pace.walk_s = walk;
            }
        }
        const double found = pace.walk_spread_s;
        const double lowest = round.whole_spread ? kNarrowestWalkSpreadS : found - 5 * round.step;
        const double highest = round.whole_spread ? kWidestWalkSpreadS : found + 5 * round.step;
        for (double spread = std::max(kNarrowestWalkSpreadS, lowest);
             spread <= std::min(kWidestWalkSpreadS, highest) + 1e-9; spread += round.step) {
            if (const double c = cost(pace.walk_s, spread); c < best) {
                best = c;
                pace.walk_spread_s = spread;
            }
        }
    }
}

void fit_walk(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
              const ChuteLineup& lineup, const ChuteKnowledge* known, ChutePace& pace) {
    std::vector<bool> dropped(lineup.steps.size(), false);
    for (const ChuteChoice& c : lineup.choices) {
        dropped[static_cast<std::size_t>(c.step)] = !c.taken_in;
    }
    fit_walk(times, bibs, lineup.steps, dropped, known, pace);
}

}  // namespace talvorn::results::chute
