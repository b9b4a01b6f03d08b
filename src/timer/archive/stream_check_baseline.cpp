// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_baseline.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace talvorn::timer {
namespace {

// The baseline's own walk, as a variance per second: a few tenths in five
// seconds. A stiffer walk cannot follow an operator who catches up; a looser
// one follows the lags of a stretch paired one runner off.
constexpr double kWalkPerS = 0.3 * 0.3 / 5.0;
// The tremor of free lags, read from the steps between consecutive ones (the
// baseline hardly moves between them): never finer than a hand's. A shaky
// hand's lags say the baseline only from many of them, so its walk is taken
// as stiffer, by the square of how much shakier than a steady hand it is.
constexpr double kLeastTremorS = 0.1;
constexpr double kSteadyTremorS = 0.2;
constexpr std::size_t kFewestSteps = 8;
constexpr double kMedianToDeviation = 0.6745;
// A free lag further than this many deviations (and at least this far)
// from what the others say is not the baseline's.
constexpr double kOffBy = 3.0;
constexpr double kLeastOffS = 0.4;
constexpr int kPasses = 6;
constexpr double kUnknownVariance = 1e4;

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

struct Smoothed {
    std::vector<double> at;
    std::vector<double> variance;
};

// A random walk read through noisy readings (an infinite variance where a
// click is not read): forward through the race, then back.
Smoothed smooth(const std::vector<double>& at_s, const std::vector<double>& value,
                const std::vector<double>& noise, double walk_per_s, double fallback_s) {
    const std::size_t n = at_s.size();
    std::vector<double> x(n);
    std::vector<double> p(n);
    double xk = fallback_s;
    double pk = kUnknownVariance;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) {
            pk += walk_per_s * std::max(0.0, at_s[k] - at_s[k - 1]);
        }
        if (std::isfinite(noise[k])) {
            const double gain = pk / (pk + noise[k]);
            xk += gain * (value[k] - xk);
            pk *= 1 - gain;
        }
        x[k] = xk;
        p[k] = pk;
    }
    Smoothed out{x, p};
    for (std::size_t k = n - 1; n > 0 && k-- > 0;) {
        const double predicted = p[k] + walk_per_s * std::max(0.0, at_s[k + 1] - at_s[k]);
        const double c = p[k] / predicted;
        out.at[k] = x[k] + c * (out.at[k + 1] - x[k]);
        out.variance[k] = p[k] + c * c * (out.variance[k + 1] - predicted);
    }
    return out;
}

}  // namespace

double free_lag_tremor_s(const std::vector<LagReading>& readings) {
    std::vector<double> free_lags;
    for (const LagReading& r : readings) {
        if (r.free) {
            free_lags.push_back(r.lag_s);
        }
    }
    return std::max(kLeastTremorS, tremor_s(free_lags));
}

std::vector<double> smoothed_baseline(const std::vector<double>& at_s,
                                      const std::vector<LagReading>& readings, double fallback_s,
                                      std::vector<double>* doubt_s) {
    const std::size_t n = at_s.size();
    std::vector<double> free_lags;
    std::vector<double> value(n, 0);
    std::vector<bool> taken(n, false);
    for (std::size_t k = 0; k < n; ++k) {
        value[k] = readings[k].lag_s;
        taken[k] = readings[k].free;
        if (taken[k]) {
            free_lags.push_back(readings[k].lag_s);
        }
    }
    if (free_lags.empty()) {
        if (doubt_s) {
            doubt_s->assign(n, std::sqrt(kUnknownVariance));
        }
        return std::vector<double>(n, fallback_s);
    }
    const double tremor = free_lag_tremor_s(readings);
    const double r = tremor * tremor;
    const double steady = std::min(1.0, kSteadyTremorS / tremor);
    const double walk = kWalkPerS * steady * steady;
    std::vector<double> noise(n);
    Smoothed s;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (std::size_t k = 0; k < n; ++k) {
            noise[k] = taken[k] ? r : std::numeric_limits<double>::infinity();
        }
        s = smooth(at_s, value, noise, walk, fallback_s);
        bool changed = false;
        for (std::size_t k = 0; k < n; ++k) {
            if (!readings[k].free) {
                continue;
            }
            // What the other lags say here: the smoothed baseline with this
            // lag's own share taken out.
            double others = s.at[k];
            double others_variance = s.variance[k];
            if (taken[k] && s.variance[k] < r) {
                others_variance = 1 / (1 / s.variance[k] - 1 / r);
                others = others_variance * (s.at[k] / s.variance[k] - value[k] / r);
            }
            const double reach = std::max(kLeastOffS, kOffBy * std::sqrt(others_variance + r));
            const bool take = std::fabs(value[k] - others) <= reach;
            changed = changed || take != taken[k];
            taken[k] = take;
        }
        if (!changed) {
            break;
        }
    }
    if (doubt_s) {
        doubt_s->clear();
        for (const double v : s.variance) {
            doubt_s->push_back(std::sqrt(std::max(0.0, v)));
        }
    }
    return s.at;
}

}  // namespace talvorn::timer
