// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_chute_lineup.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace talvorn::results {

namespace {

// How often a chute lets a runner by unentered, and enters a bib that no
// timer pressed for (both timers missed the runner), in the line-up's
// costs (natural log of how unlikely).
constexpr double kMissedBibCost = 4.6;       // about one runner in a hundred
constexpr double kBibWithoutTimeCost = 8.0;  // about one in three thousand
// When each runner's walk is known, its reaching the recorder is still
// this unsure (s); and no entry is less likely than this.
constexpr double kSureReachS = 0.05;
constexpr double kLeastLikelihood = 1e-300;
// An entry this many services after the one before found the recorder free.
constexpr double kFreeServices = 2.5;
// The front of a field, before a bib let by or a double kept moves the lags.
constexpr std::size_t kFirstEntries = 15;
// A missed bib is in doubt at another step whose line-up is within this of
// the best (in nats: about seven times less likely).
constexpr double kDoubtNats = 2.0;
constexpr int kDoubtReach = 100;
constexpr double kNarrowestServiceSpreadS = 0.15;
constexpr double kNarrowestWalkSpreadS = 1.0;
constexpr double kFirstGuessWalkSpreadS = 3.0;
constexpr double kWidestWalkSpreadS = 6.0;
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
}

// The walk from the entries the recorder was free for (far more than a
// service after the entry before), each with the time `time_of` gives it.
template <typename TimeOf>
void estimate_walk(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
                   TimeOf time_of, ChutePace& pace) {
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

// Where the recorder stands after an entry: its stamp, and the runners let
// by since (each took a service too).
struct Queue {
    std::optional<std::int64_t> last_entry_us;
    int let_by = 0;
};

class Scorer {
  public:
    Scorer(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
           const ChutePace& pace, const ChuteKnowledge* known)
        : times_(times), bibs_(bibs), pace_(pace), known_(known) {}

    // The cost of bib j entered for time i, the queue standing as it does.
    double pair(const Queue& queue, std::size_t i, std::size_t j) const {
        return pair_at(queue, stamp_seconds(times_[i].stamp_us), j);
    }

    // Bib j entered for a runner no timer pressed for, between times i - 1
    // and i: it crossed between their presses.
    double without_time(const Queue& queue, std::size_t i, std::size_t j) const {
        const std::size_t n = times_.size();
        if (n == 0) {
            return kBibWithoutTimeCost;
        }
        const double after =
            i > 0 ? stamp_seconds(times_[i - 1].stamp_us) : stamp_seconds(times_[0].stamp_us);
        const double before = i < n ? stamp_seconds(times_[i].stamp_us) : after;
        return kBibWithoutTimeCost + pair_at(queue, 0.5 * (after + before), j);
    }

    // How unlikely the entry of bib j is, for a runner who pressed at
    // `press`: the runner reached the recorder a walk after the press; the
    // recorder entered it a service after the later of that and its being
    // free (a service after the entry before, one more for each runner let
    // by since).
    double pair_at(const Queue& queue, double press, std::size_t j) const {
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
            const double spread = std::sqrt(static_cast<double>(served)) * service_spread;
            likelihood += normal_below((free_from - reaches) / reach_spread) *
                          normal_density((entry - free_from - service) / spread) / spread;
        }
        // Or the recorder free when the runner reached it.
        likelihood += normal_density((entry - press - lag) / lag_spread) / lag_spread;
        return -std::log(std::max(likelihood, kLeastLikelihood));
    }

    static double taken_in(const ChuteTime& t) {
        return t.optional ? std::log1p(t.double_odds) : 0;
    }
    static double left_out(const ChuteTime& t) {
        return std::log1p(t.double_odds) - std::log(std::max(t.double_odds, 1e-9));
    }

    // A whole line-up's cost, its steps scored as line_up_chute chose them.
    double path(const std::vector<timer::AlignedStep>& steps,
                const std::vector<bool>& dropped) const {
        Queue queue;
        double total = 0;
        std::size_t times_before = 0;  // the times of the steps before
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const auto& s = steps[k];
            times_before += s.time >= 0 ? 1 : 0;
            if (s.time >= 0 && dropped[k]) {
                total += left_out(times_[static_cast<std::size_t>(s.time)]);
            } else if (s.time >= 0 && s.bib >= 0) {
                total +=
                    pair(queue, static_cast<std::size_t>(s.time), static_cast<std::size_t>(s.bib)) +
                    taken_in(times_[static_cast<std::size_t>(s.time)]);
                queue = {bibs_[static_cast<std::size_t>(s.bib)].stamp_us, 0};
            } else if (s.time >= 0) {
                total += kMissedBibCost + taken_in(times_[static_cast<std::size_t>(s.time)]);
                ++queue.let_by;
            } else {
                total += without_time(queue, times_before, static_cast<std::size_t>(s.bib));
                queue = {bibs_[static_cast<std::size_t>(s.bib)].stamp_us, 0};
            }
        }
        return total;
    }

  private:
    const std::vector<ChuteTime>& times_;
    const std::vector<timer::StreamBib>& bibs_;
    const ChutePace& pace_;
    const ChuteKnowledge* known_;
};

enum Move : std::uint8_t { kPair, kLeftOut, kMissed, kNoTime, kStart };

// Runners let by in a row that the queue still tells apart; beyond it each
// more counts as the last (a chute that stopped entering still lines up).
constexpr int kMostLetByInARow = 6;

// One state of the line-up: so many times and bibs used, and so many
// runners let by since the last entry. The queue is all in it (the last
// entry is the bib before), so the line-up is exact for its model.
struct Cell {
    double cost = std::numeric_limits<double>::infinity();
    Move move = kStart;
    std::uint8_t let_by_before = 0;  // of the state the move came from
};

// Moves a missed bib (or a bib without a time) from step `from` to step
// `to` (every step between a pair): the bibs (or times) between move one step
// towards where it was.
std::vector<timer::AlignedStep> moved_miss(std::vector<timer::AlignedStep> steps, int from,
                                           int to) {
    const int step_by = to > from ? 1 : -1;
    const bool bib_moves = steps[static_cast<std::size_t>(from)].bib < 0;
    for (int k = from; k != to; k += step_by) {
        auto& here = steps[static_cast<std::size_t>(k)];
        const auto& next = steps[static_cast<std::size_t>(k + step_by)];
        (bib_moves ? here.bib : here.time) = bib_moves ? next.bib : next.time;
    }
    (bib_moves ? steps[static_cast<std::size_t>(to)].bib
               : steps[static_cast<std::size_t>(to)].time) = -1;
    return steps;
}

// The states of a line-up: per time used, a band of bibs used (a path's
// times less bibs rises by a time left out or let by and falls by a bib
// without a time, so it stays within the optional times of where it must
// end), and the runners let by since the last entry.
class States {
  public:
    States(std::size_t n, std::size_t m, std::size_t optional) {
        const auto diff = static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(m);
        const auto opt = static_cast<std::ptrdiff_t>(optional);
        low_ = std::min<std::ptrdiff_t>(0, diff) - opt;
        width_ = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, diff) + opt - low_ + 1);
        cells_.resize((n + 1) * width_ * (kMostLetByInARow + 1));
    }
    Cell* at(std::size_t i, std::size_t j, int let_by) {
        const std::ptrdiff_t band =
            static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(j) - low_;
        if (band < 0 || static_cast<std::size_t>(band) >= width_) {
            return nullptr;
        }
        return &cells_[(i * width_ + static_cast<std::size_t>(band)) * (kMostLetByInARow + 1) +
                       static_cast<std::size_t>(let_by)];
    }
    // The bibs used that the band allows with i times used.
    std::pair<std::size_t, std::size_t> bibs_at(std::size_t i, std::size_t m) const {
        const std::ptrdiff_t first =
            static_cast<std::ptrdiff_t>(i) - low_ - static_cast<std::ptrdiff_t>(width_) + 1;
        const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(i) - low_;
        return {static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, first)),
                static_cast<std::size_t>(
                    std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(m), last))};
    }

  private:
    std::ptrdiff_t low_ = 0;
    std::size_t width_ = 0;
    std::vector<Cell> cells_;
};

// One pass of the line-up with a given pace: the cheapest path through
// (times used, bibs used, runners let by since the last entry).
ChuteLineup one_pass(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
                     const ChutePace& pace, const ChuteKnowledge* known, ChuteGaps gaps) {
    ChuteLineup lineup;
    lineup.pace = pace;
    const Scorer scorer(times, bibs, lineup.pace, known);
    const std::size_t n = times.size();
    const std::size_t m = bibs.size();
    const auto optional = static_cast<std::size_t>(
        std::count_if(times.begin(), times.end(), [](const ChuteTime& t) { return t.optional; }));
    States states(n, m, optional);
    states.at(0, 0, 0)->cost = 0;
    auto offer = [&](std::size_t i, std::size_t j, int let_by, double cost, Move move, int from) {
        Cell* to = states.at(i, j, let_by);
        if (to != nullptr && cost < to->cost) {
            *to = {cost, move, static_cast<std::uint8_t>(from)};
        }
    };
    auto queue_at = [&](std::size_t j, int let_by) {
        return j > 0 ? Queue{bibs[j - 1].stamp_us, let_by} : Queue{std::nullopt, let_by};
    };
    for (std::size_t i = 0; i <= n; ++i) {
        const auto [first_bib, last_bib] = states.bibs_at(i, m);
        for (std::size_t j = first_bib; j <= last_bib; ++j) {
            for (int l = 0; l <= kMostLetByInARow; ++l) {
                const Cell* here = states.at(i, j, l);
                if (here == nullptr || !std::isfinite(here->cost)) {
                    continue;
                }
                const Queue queue = queue_at(j, l);
                if (gaps.bibs_without_times && j < m) {
                    // Both timers missed the runner: the recorder entered it all the same.
                    offer(i, j + 1, 0, here->cost + scorer.without_time(queue, i, j), kNoTime, l);
                }
                if (i == n) {
                    continue;
                }
                const ChuteTime& t = times[i];
                if (j < m) {
                    offer(i + 1, j + 1, 0,
                          here->cost + scorer.pair(queue, i, j) + Scorer::taken_in(t), kPair, l);
                }
                if (t.optional) {
                    offer(i + 1, j, l, here->cost + Scorer::left_out(t), kLeftOut, l);
                }
                if (gaps.times_without_bibs) {
                    offer(i + 1, j, std::min(l + 1, kMostLetByInARow),
                          here->cost + kMissedBibCost + Scorer::taken_in(t), kMissed, l);
                }
            }
        }
    }
    int end_let_by = 0;
    for (int l = 1; l <= kMostLetByInARow; ++l) {
        const Cell* c = states.at(n, m, l);
        if (c != nullptr && c->cost < states.at(n, m, end_let_by)->cost) {
            end_let_by = l;
        }
    }
    std::vector<Move> moves;
    for (std::size_t i = n, j = m; i > 0 || j > 0;) {
        const Cell* cell = states.at(i, j, end_let_by);
        if (cell == nullptr || cell->move == kStart) {
            // No line-up uses every bib: the times and bibs stand as recorded.
            lineup.steps.clear();
            for (std::size_t k = 0; k < std::max(n, m); ++k) {
                lineup.steps.push_back(
                    {k < n ? static_cast<int>(k) : -1, k < m ? static_cast<int>(k) : -1});
            }
            return lineup;
        }
        moves.push_back(cell->move);
        end_let_by = cell->let_by_before;
        i -= cell->move == kNoTime ? 0 : 1;
        j -= cell->move == kPair || cell->move == kNoTime ? 1 : 0;
    }
    std::reverse(moves.begin(), moves.end());
    int i = 0;
    int j = 0;
    for (const Move move : moves) {
        const int step = static_cast<int>(lineup.steps.size());
        if (move == kNoTime) {
            lineup.without_time.push_back(step);
            lineup.steps.push_back({-1, j++});
            continue;
        }
        if (times[static_cast<std::size_t>(i)].optional) {
            lineup.choices.push_back({step, move != kLeftOut});
        }
        if (move == kMissed) {
            lineup.missed.push_back(step);
        }
        if (move == kPair) {
            lineup.steps.push_back({i++, j++});
        } else {
            lineup.steps.push_back({i++, -1});
        }
    }
    return lineup;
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
    for (const double step : {0.5, 0.1}) {
        const double centre = pace.walk_s;
        double best = cost(pace.walk_s, pace.walk_spread_s);
        for (int k = -kWalkFitSteps; k <= kWalkFitSteps; ++k) {
            const double walk = centre + k * step;
            if (const double c = cost(walk, pace.walk_spread_s); c < best) {
                best = c;
                pace.walk_s = walk;
            }
        }
        for (double spread = kNarrowestWalkSpreadS; spread <= kWidestWalkSpreadS; spread += step) {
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

}  // namespace

double free_share(const std::vector<timer::StreamBib>& bibs) {
    ChutePace pace;
    estimate_service(bibs, pace);
    estimate_walk(
        {}, bibs, [](std::size_t) { return -1; }, pace);
    return pace.free_share;
}

ChuteLineup line_up_every_bib(const std::vector<ChuteTime>& times,
                              const std::vector<timer::StreamBib>& bibs,
                              const ChuteKnowledge* known, ChuteGaps gaps) {
    ChutePace pace;
    estimate_service(bibs, pace);
    if (known != nullptr && known->service_s > 0) {
        pace.service_s = known->service_s;
        pace.service_spread_s = known->service_spread_s;
    }
    first_guess_walk(times, bibs, pace);
    const ChuteLineup first = one_pass(times, bibs, pace, known, gaps);
    // The walk again, from the entries as the first pass paired them.
    std::vector<int> time_of(bibs.size(), -1);
    for (const auto& step : first.steps) {
        if (step.bib >= 0) {
            time_of[static_cast<std::size_t>(step.bib)] = step.time;
        }
    }
    estimate_walk(
        times, bibs, [&](std::size_t b) { return time_of[b]; }, pace);
    fit_walk(times, bibs, first, known, pace);
    const ChuteLineup second = one_pass(times, bibs, pace, known, gaps);
    fit_walk(times, bibs, second, known, pace);
    return one_pass(times, bibs, pace, known, gaps);
}

std::pair<int, int> missed_bib_doubt(const std::vector<ChuteTime>& times,
                                     const std::vector<timer::StreamBib>& bibs,
                                     const std::vector<timer::AlignedStep>& steps,
                                     const std::vector<bool>& left_out, int missed) {
    ChutePace pace;
    estimate_service(bibs, pace);
    std::vector<int> time_of(bibs.size(), -1);
    for (const auto& step : steps) {
        if (step.bib >= 0 && step.time >= 0) {
            time_of[static_cast<std::size_t>(step.bib)] = step.time;
        }
    }
    estimate_walk(
        times, bibs, [&](std::size_t b) { return time_of[b]; }, pace);
    fit_walk(times, bibs, steps, left_out, nullptr, pace);
    const Scorer scorer(times, bibs, pace, nullptr);
    const double best = scorer.path(steps, left_out);
    std::pair<int, int> doubt{missed, missed};
    for (const int step_by : {-1, 1}) {
        for (int to = missed + step_by;
             to >= 0 && to < static_cast<int>(steps.size()) && std::abs(to - missed) <= kDoubtReach;
             to += step_by) {
            const auto& s = steps[static_cast<std::size_t>(to)];
            if (s.time < 0 || s.bib < 0 || left_out[static_cast<std::size_t>(to)]) {
                break;
            }
            if (scorer.path(moved_miss(steps, missed, to), left_out) - best < kDoubtNats) {
                (step_by < 0 ? doubt.first : doubt.second) = to;
            }
        }
    }
    return doubt;
}

}  // namespace talvorn::results
