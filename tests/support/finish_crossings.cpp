// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/finish_crossings.hpp"

#include <algorithm>
#include <numeric>

namespace talvorn::testing {
namespace {

double uniform(std::mt19937& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

// The mean gap from one group of runners to the next, by how far through
// the field it comes: a few seconds at the front, under two in the middle,
// up to about half a minute at the back.
double mean_group_gap_s(double through) {
    if (through < 0.1) {
        return 6.0 - 40.0 * through;
    }
    if (through < 0.7) {
        return 1.6;
    }
    return 1.6 + 300.0 * (through - 0.7) * (through - 0.7);
}

}  // namespace

CrossingField cross_country_field(std::mt19937& random, int finishers) {
    CrossingField field;
    if (finishers <= 0) {
        finishers = std::uniform_int_distribution<int>(150, 400)(random);
    }
    // Some entries never finish: a tenth to a third of the field.
    field.entries =
        finishers + std::uniform_int_distribution<int>(finishers / 10, finishers / 2)(random);
    double at = uniform(random, 900, 1500);  // the winner, 15 to 25 minutes in
    std::vector<double> times;
    while (static_cast<int>(times.size()) < finishers) {
        // Packs thin out towards the back of the field.
        const double through_before = static_cast<double>(times.size()) / finishers;
        const double packs = through_before > 0.8 ? 0.5 : 1.0;
        const double kind = uniform(random, 0, 1);
        const bool sprint_finish = kind < 0.12 * packs;
        int size = 1;
        if (sprint_finish) {
            size = 2;
        } else if (kind < 0.4 * packs) {
            size = std::uniform_int_distribution<int>(2, 6)(random);  // a pack
        }
        for (int k = 0; k < size && static_cast<int>(times.size()) < finishers; ++k) {
            if (k > 0) {
                const bool sprint = sprint_finish || uniform(random, 0, 1) < 0.15;
                at += sprint ? uniform(random, 0.03, 0.2) : uniform(random, 0.2, 1.0);
            }
            times.push_back(at);
        }
        const double through = static_cast<double>(times.size()) / finishers;
        at += 0.8 + std::exponential_distribution<double>(1.0 / mean_group_gap_s(through))(random);
    }
    std::vector<int> bibs(static_cast<std::size_t>(field.entries));
    std::iota(bibs.begin(), bibs.end(), 1);
    std::shuffle(bibs.begin(), bibs.end(), random);
    for (int k = 0; k < finishers; ++k) {
        field.runners.push_back(
            {bibs[static_cast<std::size_t>(k)], times[static_cast<std::size_t>(k)]});
    }
    return field;
}

double share_of_gaps_within(const CrossingField& field, double seconds) {
    const auto& r = field.runners;
    if (r.size() < 2) {
        return 0;
    }
    int within = 0;
    for (std::size_t k = 1; k < r.size(); ++k) {
        within += r[k].at_s - r[k - 1].at_s <= seconds ? 1 : 0;
    }
    return static_cast<double>(within) / static_cast<double>(r.size() - 1);
}

bool crosses_close(const CrossingField& field, int runner, double seconds) {
    const auto& r = field.runners;
    const auto k = static_cast<std::size_t>(runner);
    return (k > 0 && r[k].at_s - r[k - 1].at_s <= seconds) ||
           (k + 1 < r.size() && r[k + 1].at_s - r[k].at_s <= seconds);
}

}  // namespace talvorn::testing
