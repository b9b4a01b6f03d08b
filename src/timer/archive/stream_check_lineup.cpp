// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_lineup.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace talvorn::timer {
namespace {

constexpr int kBandMargin = 12;  // edits either way before the streams meet again

enum Move : std::uint8_t { Pair, LoneTime, LoneBib };

}  // namespace

Alignment align(const StreamSeconds& secs, const OperatorModel& model, const EditCosts& edits,
                AlignTable& table) {
    const int n = static_cast<int>(secs.time_s.size());
    const int m = static_cast<int>(secs.click_s.size());
    // Slips are few: the streams never part by more than the count apart and
    // a margin, so the table holds only a band of diagonals about that. Row i
    // keeps the cells j = i + low ... i + high, at column j - i - low.
    const int low = std::min(0, m - n) - kBandMargin;
    const int high = std::max(0, m - n) + kBandMargin;
    const int width = high - low + 1;
    const std::size_t cells = (static_cast<std::size_t>(n) + 1) * static_cast<std::size_t>(width);
    if (table.cost.size() < cells) {
        table.cost.resize(cells);
        table.move.resize(cells);
    }
    double* const cost = table.cost.data();
    unsigned char* const move = table.move.data();
    auto at = [width, low](int i, int j) {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(j - i - low);
    };
    for (int i = 0; i <= n; ++i) {
        const int first = std::max(0, i + low);
        const int last = std::min(m, i + high);
        for (int j = first; j <= last; ++j) {
            if (i == 0 && j == 0) {
                cost[at(0, 0)] = 0;
                move[at(0, 0)] = Pair;
                continue;
            }
            // The cell above lies in the band unless this one is on the
            // band's highest diagonal, the cell to the left unless it is on
            // the lowest: beyond the band a cell is never taken.
            double best = std::numeric_limits<double>::infinity();
            std::uint8_t chosen = Pair;
            if (i > 0 && j > 0) {
                best = cost[at(i - 1, j - 1)] + pair_cost(secs, model, i - 1, j - 1);
            }
            if (i > 0 && j - i < high) {
                const double c =
                    cost[at(i - 1, j)] + edits.lone_time[static_cast<std::size_t>(i - 1)];
                if (c < best) {
                    best = c;
                    chosen = LoneTime;
                }
            }
            if (j > 0 && j - i > low) {
                const double c =
                    cost[at(i, j - 1)] + edits.lone_bib[static_cast<std::size_t>(j - 1)];
                if (c < best) {
                    best = c;
                    chosen = LoneBib;
                }
            }
            cost[at(i, j)] = best;
            move[at(i, j)] = chosen;
        }
    }
    Alignment out;
    out.cost = cost[at(n, m)];
    std::vector<AlignedStep>& steps = out.steps;
    steps.reserve(static_cast<std::size_t>(n + m));
    for (int i = n, j = m; i > 0 || j > 0;) {
        switch (move[at(i, j)]) {
            case Pair:
                --i;
                --j;
                steps.push_back({i, j});
                break;
            case LoneTime:
                --i;
                steps.push_back({i, -1});
                ++out.edits;
                break;
            case LoneBib:
                --j;
                steps.push_back({-1, j});
                ++out.edits;
                break;
        }
    }
    std::reverse(steps.begin(), steps.end());
    return out;
}

LoneCosts lone_costs(const StreamSeconds& secs, const OperatorModel& model,
                     const EditCosts& edits) {
    const int n = static_cast<int>(secs.time_s.size());
    const int m = static_cast<int>(secs.click_s.size());
    const int low = std::min(0, m - n) - kBandMargin;
    const int high = std::max(0, m - n) + kBandMargin;
    const int width = high - low + 1;
    const double inf = std::numeric_limits<double>::infinity();
    const std::size_t cells = (static_cast<std::size_t>(n) + 1) * static_cast<std::size_t>(width);
    std::vector<double> ahead(cells, inf);   // from the start to (i, j)
    std::vector<double> behind(cells, inf);  // from (i, j) to the end
    const auto in_band = [&](int i, int j) {
        return i >= 0 && i <= n && j >= 0 && j <= m && j - i >= low && j - i <= high;
    };
    const auto at = [width, low](int i, int j) {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(j - i - low);
    };
    for (int i = 0; i <= n; ++i) {
        for (int j = std::max(0, i + low); j <= std::min(m, i + high); ++j) {
            double best = i == 0 && j == 0 ? 0 : inf;
            if (in_band(i - 1, j - 1)) {
                best =
                    std::min(best, ahead[at(i - 1, j - 1)] + pair_cost(secs, model, i - 1, j - 1));
            }
            if (in_band(i - 1, j)) {
                best = std::min(
                    best, ahead[at(i - 1, j)] + edits.lone_time[static_cast<std::size_t>(i - 1)]);
            }
            if (in_band(i, j - 1)) {
                best = std::min(
                    best, ahead[at(i, j - 1)] + edits.lone_bib[static_cast<std::size_t>(j - 1)]);
            }
            ahead[at(i, j)] = best;
        }
    }
    for (int i = n; i >= 0; --i) {
        for (int j = std::min(m, i + high); j >= std::max(0, i + low); --j) {
            double best = i == n && j == m ? 0 : inf;
            if (in_band(i + 1, j + 1)) {
                best = std::min(best, behind[at(i + 1, j + 1)] + pair_cost(secs, model, i, j));
            }
            if (in_band(i + 1, j)) {
                best = std::min(
                    best, behind[at(i + 1, j)] + edits.lone_time[static_cast<std::size_t>(i)]);
            }
            if (in_band(i, j + 1)) {
                best = std::min(best,
                                behind[at(i, j + 1)] + edits.lone_bib[static_cast<std::size_t>(j)]);
            }
            behind[at(i, j)] = best;
        }
    }
    LoneCosts out{std::vector<double>(static_cast<std::size_t>(n), inf),
                  std::vector<double>(static_cast<std::size_t>(m), inf)};
    for (int i = 0; i <= n; ++i) {
        for (int j = std::max(0, i + low); j <= std::min(m, i + high); ++j) {
            const double here = ahead[at(i, j)];
            if (i < n && in_band(i + 1, j)) {
                double& c = out.time[static_cast<std::size_t>(i)];
                c = std::min(
                    c, here + edits.lone_time[static_cast<std::size_t>(i)] + behind[at(i + 1, j)]);
            }
            if (j < m && in_band(i, j + 1)) {
                double& c = out.bib[static_cast<std::size_t>(j)];
                c = std::min(
                    c, here + edits.lone_bib[static_cast<std::size_t>(j)] + behind[at(i, j + 1)]);
            }
        }
    }
    return out;
}

}  // namespace talvorn::timer
