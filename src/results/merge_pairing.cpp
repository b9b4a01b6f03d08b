// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_pairing.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace talvorn::results {

namespace {

// No two hands agree closer than this, whatever the race's pairs say.
constexpr double kNarrowestSpreadS = 0.02;

bool known_double(const std::vector<bool>& doubles, std::size_t k) {
    return k < doubles.size() && doubles[k];
}

// The monotone pairing of least total cost: `pair_cost(i, j)` (negative: the
// two may not pair), `primary_alone(i)`, `backup_alone(j)`.
template <typename PairCost, typename PrimaryAlone, typename BackupAlone>
Pairing cheapest(std::size_t n, std::size_t m, PairCost pair_cost, PrimaryAlone primary_alone,
                 BackupAlone backup_alone) {
    enum Move : std::uint8_t { Pair, SkipPrimary, SkipBackup };
    std::vector<std::uint8_t> moves((n + 1) * (m + 1), SkipPrimary);
    std::vector<double> previous(m + 1);
    std::vector<double> current(m + 1);
    previous[0] = 0;
    for (std::size_t j = 1; j <= m; ++j) {
        previous[j] = previous[j - 1] + backup_alone(j - 1);
        moves[j] = SkipBackup;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = previous[0] + primary_alone(i - 1);
        moves[i * (m + 1)] = SkipPrimary;
        for (std::size_t j = 1; j <= m; ++j) {
            double best = previous[j] + primary_alone(i - 1);
            std::uint8_t move = SkipPrimary;
            if (const double skip = current[j - 1] + backup_alone(j - 1); skip < best) {
                best = skip;
                move = SkipBackup;
            }
            if (const double cost = pair_cost(i - 1, j - 1); cost >= 0) {
                if (previous[j - 1] + cost < best) {
                    best = previous[j - 1] + cost;
                    move = Pair;
                }
            }
            current[j] = best;
            moves[i * (m + 1) + j] = move;
        }
        std::swap(previous, current);
    }
    Pairing pairing{std::vector<int>(n, -1), std::vector<int>(m, -1)};
    std::size_t i = n;
    std::size_t j = m;
    while (i > 0 || j > 0) {
        const std::uint8_t move = moves[i * (m + 1) + j];
        if (move == Pair) {
            pairing.backup_of[i - 1] = static_cast<int>(j - 1);
            pairing.primary_of[j - 1] = static_cast<int>(i - 1);
            --i;
            --j;
        } else if (move == SkipPrimary) {
            --i;
        } else {
            --j;
        }
    }
    return pairing;
}

// How far apart presses i and j are, in microseconds; -1 when they may not
// pair. With `held`, a press held back by its finger may be later than the
// other timer's press by up to the longest hold.
std::int64_t pair_distance(const PairingStreams& s, std::size_t i, std::size_t j, bool held) {
    if (known_double(s.primary_doubles, i) || known_double(s.backup_doubles, j)) {
        return -1;
    }
    const std::int64_t residual =
        held ? hands_difference(s.primary, i, s.backup, j) : s.primary[i] - s.backup[j];
    const std::int64_t distance = residual < 0 ? -residual : residual;
    return distance <= s.tolerance_us ? distance : -1;
}

}  // namespace

Pairing align_by_distance(const PairingStreams& s) {
    const auto tolerance = static_cast<double>(s.tolerance_us);
    return cheapest(
        s.primary.size(), s.backup.size(),
        [&](std::size_t i, std::size_t j) {
            const std::int64_t distance = pair_distance(s, i, j, false);
            return distance < 0 ? -1.0 : static_cast<double>(distance) / tolerance;
        },
        [](std::size_t) { return 1.0; }, [](std::size_t) { return 1.0; });
}

Pairing align_by_likelihood(const PairingStreams& s, double spread_s,
                            const std::vector<double>& primary_double_odds,
                            const std::vector<double>& backup_double_odds) {
    const double spread_us = std::max(spread_s, kNarrowestSpreadS) * 1e6;
    // Two presses alone cost as much as a pair at the tolerance: within it,
    // two presses that can pair do.
    const double at_tolerance = static_cast<double>(s.tolerance_us) / spread_us;
    const double alone = 0.25 * at_tolerance * at_tolerance;
    auto alone_cost = [&](const std::vector<double>& odds, std::size_t k) {
        return alone - std::log1p(k < odds.size() ? odds[k] : 0.0);
    };
    return cheapest(
        s.primary.size(), s.backup.size(),
        [&](std::size_t i, std::size_t j) {
            const std::int64_t distance = pair_distance(s, i, j, true);
            if (distance < 0) {
                return -1.0;
            }
            const double z = static_cast<double>(distance) / spread_us;
            return 0.5 * z * z;
        },
        [&](std::size_t i) { return alone_cost(primary_double_odds, i); },
        [&](std::size_t j) { return alone_cost(backup_double_odds, j); });
}

}  // namespace talvorn::results
