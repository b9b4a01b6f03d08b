// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_lone_presses.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "timer/archive/stream_check.hpp"

namespace talvorn::results {

namespace {

// How often a hand misses a runner, and strikes the key twice.
constexpr double kMissRate = 0.02;
constexpr double kDoubleRate = 0.005;
// A key struck twice: never under 0.05 s or over 0.30 s apart, most often
// 0.08 to 0.25 s; the density rises and falls linearly at the edges.
constexpr double kShortestDoubleS = 0.05;
constexpr double kUsualDoubleFromS = 0.08;
constexpr double kUsualDoubleToS = 0.25;
constexpr double kLongestDoubleS = 0.30;
// Odds at which a lone press is taken for a runner (kSureOdds the other
// way); the doubt between is left to the bibs' count, and a runner is only
// taken sure at 16 to 1 (a sure runner never waits for the count).
constexpr double kSureRunnerOdds = 1.0 / 16;
// The race's own gaps between runners are counted within this of a gap.
constexpr double kGapWindowS = 0.04;
// Runners this close the race never showed may still come: per second.
constexpr double kGapDensityFloor = 0.1;
// No two hands agree closer than this, whatever the race's pairs say.
constexpr double kNarrowestSpreadS = 0.05;

// A press this soon after its own press before may have been held back by
// the finger, by as much as this.
constexpr std::int64_t kHeldBackUs = 70'000;
constexpr auto kLongestHoldUs = static_cast<std::int64_t>(kLongestDoubleS * 1e6);

using timer::stamp_seconds;

bool held_back(const std::vector<std::int64_t>& stamps, std::size_t k) {
    return k > 0 && stamps[k] - stamps[k - 1] <= kHeldBackUs;
}

double double_gap_density(double gap_s) {
    constexpr double kHeight =
        1.0 / ((kUsualDoubleToS - kUsualDoubleFromS) + (kUsualDoubleFromS - kShortestDoubleS) / 2 +
               (kLongestDoubleS - kUsualDoubleToS) / 2);
    if (gap_s <= kShortestDoubleS || gap_s >= kLongestDoubleS) {
        return 0;
    }
    if (gap_s < kUsualDoubleFromS) {
        return kHeight * (gap_s - kShortestDoubleS) / (kUsualDoubleFromS - kShortestDoubleS);
    }
    if (gap_s > kUsualDoubleToS) {
        return kHeight * (kLongestDoubleS - gap_s) / (kLongestDoubleS - kUsualDoubleToS);
    }
    return kHeight;
}

// How often runners come a gap apart in this race, per second of gap: from
// the gaps between neighbouring presses that both timers have.
class RunnerGaps {
  public:
    RunnerGaps(const std::vector<std::int64_t>& own, const std::vector<int>& partner) {
        for (std::size_t k = 0; k + 1 < own.size(); ++k) {
            if (partner[k] >= 0 && partner[k + 1] >= 0) {
                gaps_.push_back(stamp_seconds(own[k + 1] - own[k]));
            }
        }
        std::sort(gaps_.begin(), gaps_.end());
    }

    double density(double gap_s) const {
        if (gaps_.empty()) {
            return kGapDensityFloor;
        }
        const auto low = std::lower_bound(gaps_.begin(), gaps_.end(), gap_s - kGapWindowS);
        const auto high = std::upper_bound(gaps_.begin(), gaps_.end(), gap_s + kGapWindowS);
        const double count = static_cast<double>(high - low);
        return std::max(kGapDensityFloor,
                        count / (2 * kGapWindowS * static_cast<double>(gaps_.size())));
    }

  private:
    std::vector<double> gaps_;
};

// A press's fit to the other timer's press for the same runner, up to a
// constant factor.
double fit(std::int64_t own, std::int64_t other, double spread_s) {
    const double z = stamp_seconds(own - other) / spread_s;
    return std::exp(-0.5 * z * z);
}

void repair_double(const StreamSide& side, std::size_t first, std::size_t second) {
    const int partner = side.partner[second];
    if (partner >= 0 && side.partner[first] < 0) {
        side.partner[first] = partner;
        side.partner[second] = -1;
        side.other_partner[static_cast<std::size_t>(partner)] = static_cast<int>(first);
    }
}

void mark(PressVerdict& verdict, LoneKind kind, double odds, double gap_s) {
    if (verdict.kind == LoneKind::Paired || odds > verdict.double_odds) {
        verdict = {kind, odds, gap_s};
    }
}

// The odds that a lone press `gap_s` after its own press before is that
// press struck twice, against a runner the other hand missed.
double double_odds_at(double gap_s, const RunnerGaps& gaps) {
    return kDoubleRate * double_gap_density(gap_s) / (kMissRate * gaps.density(gap_s));
}

}  // namespace

std::int64_t hands_difference(const std::vector<std::int64_t>& a, std::size_t i,
                              const std::vector<std::int64_t>& b, std::size_t j) {
    const std::int64_t difference = a[i] - b[j];
    if (difference > 0 && held_back(a, i)) {
        return std::max<std::int64_t>(0, difference - kLongestHoldUs);
    }
    if (difference < 0 && held_back(b, j)) {
        return std::min<std::int64_t>(0, difference + kLongestHoldUs);
    }
    return difference;
}

std::vector<double> gap_double_odds(const std::vector<std::int64_t>& own,
                                    const std::vector<int>& partner) {
    const RunnerGaps gaps(own, partner);
    std::vector<double> odds(own.size(), 0.0);
    for (std::size_t k = 1; k < own.size(); ++k) {
        const double gap_s = stamp_seconds(own[k] - own[k - 1]);
        odds[k] = double_odds_at(gap_s, gaps);
    }
    return odds;
}

std::vector<double> one_runner_odds(const StreamSide& side, double spread_s) {
    const RunnerGaps gaps(side.own, side.partner);
    const double spread = std::max(spread_s, kNarrowestSpreadS);
    std::vector<double> odds(side.own.size(), 0.0);
    for (std::size_t k = 0; k < side.own.size(); ++k) {
        if (const int b = side.partner[k]; b >= 0) {
            const double apart_s = stamp_seconds(
                hands_difference(side.own, k, side.other, static_cast<std::size_t>(b)));
            const double z = apart_s / spread;
            // The two hands' difference's density (per second), against two
            // runners that far apart with a miss on each side.
            const double one = std::exp(-0.5 * z * z) / (spread * std::sqrt(2 * std::numbers::pi));
            odds[k] = one / (kMissRate * kMissRate * gaps.density(std::abs(apart_s)));
        }
    }
    return odds;
}

std::vector<PressVerdict> judge_lone_presses(const StreamSide& side, double spread_s) {
    const std::size_t n = side.own.size();
    std::vector<PressVerdict> verdicts(n);
    const RunnerGaps gaps(side.own, side.partner);
    const double spread = std::max(spread_s, kNarrowestSpreadS);
    if (!side.doubles.empty()) {
        for (std::size_t k = 0; k < n; ++k) {
            if (side.partner[k] < 0) {
                const double gap_s = k > 0 ? stamp_seconds(side.own[k] - side.own[k - 1]) : 0;
                verdicts[k] = {side.doubles[k] ? LoneKind::Double : LoneKind::Runner, 0, gap_s};
            }
        }
        return verdicts;
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::size_t x = k;
        const std::size_t y = k + 1;
        const bool x_alone = side.partner[x] < 0;
        const bool y_alone = side.partner[y] < 0;
        const double gap_s = stamp_seconds(side.own[y] - side.own[x]);
        // A press taken for a double's second is no double's first; one in
        // doubt may be, when the press after it is alone too (both the other
        // timer missed): should it be a runner, that press may be its double.
        if ((!x_alone && !y_alone) || verdicts[x].kind == LoneKind::Double ||
            (verdicts[x].kind == LoneKind::Doubtful && !y_alone) || gap_s >= kLongestDoubleS) {
            continue;
        }
        double odds = double_odds_at(gap_s, gaps);
        if (const int b = x_alone ? side.partner[y] : side.partner[x]; b >= 0) {
            // A double's other press fits its first; two runners' fits either.
            const std::int64_t other = side.other[static_cast<std::size_t>(b)];
            const double first = fit(side.own[x], other, spread);
            const double second = fit(side.own[y], other, spread);
            odds *= first / std::max(first + second, 1e-300);
        }
        if (verdicts[x].kind == LoneKind::Doubtful) {
            // The press before doubles for a runner only as far as it is one.
            odds /= 1 + verdicts[x].double_odds;
        }
        if (odds >= kSureOdds) {
            verdicts[y] = {LoneKind::Double, odds, gap_s};
            repair_double(side, x, y);
            continue;
        }
        if (odds <= kSureRunnerOdds) {
            mark(verdicts[y_alone ? y : x], LoneKind::Runner, odds, gap_s);
            continue;
        }
        // Doubtful: on the primary's side the later press is the one left
        // out should it be a double, so the first takes the other timer's
        // press (the two times stay the same if both are runners). On the
        // backup's, moving the pair would give its time to the wrong
        // runner should both be runners: the lone press stays the doubtful one.
        if (side.pairs_take_own_time) {
            repair_double(side, x, y);
            mark(verdicts[y], LoneKind::Doubtful, odds, gap_s);
        } else {
            // Both alone (the primary missed the runner): the second is the double.
            mark(verdicts[x_alone && !y_alone ? x : y], LoneKind::Doubtful, odds, gap_s);
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (side.partner[k] < 0 && verdicts[k].kind == LoneKind::Paired) {
            verdicts[k].kind = LoneKind::Runner;
        } else if (side.partner[k] >= 0 && verdicts[k].kind != LoneKind::Double) {
            verdicts[k] = {};
        }
    }
    return verdicts;
}

}  // namespace talvorn::results
