// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_chute_lineup.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "results/merge_chute_queue.hpp"

namespace talvorn::results {

namespace {

using chute::estimate_service;
using chute::estimate_walk;
using chute::first_guess_walk;
using chute::fit_walk;
using chute::kMissedBibCost;
using chute::Queue;
using chute::Scorer;

// A missed bib is in doubt at another step whose line-up is within this of
// the best (in nats: about seven times less likely).
constexpr double kDoubtNats = 2.0;
// Steps either side of the line-up's place looked at for such a doubt.
constexpr int kDoubtReach = 100;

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
