// SPDX-License-Identifier: GPL-3.0-or-later
// The lag's baseline read from the clicks the hand was free for, and how
// sure an edit must be before the repair makes it.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "timer/archive/stream_check_baseline.hpp"
#include "timer/archive/stream_check_model.hpp"
#include "timer/archive/stream_check_support.hpp"

namespace talvorn::timer {
namespace {

struct FreeLags {
    std::vector<double> at_s;
    std::vector<double> lag_s;
};

// A free click every `every` seconds for `seconds`, its lag the baseline at
// that moment and a tremor of `tremor` (a fixed seed: the same lags each run).
template <typename Baseline>
FreeLags free_lags(double seconds, double every, double tremor, Baseline baseline) {
    FreeLags lags;
    std::mt19937 random(7);
    std::normal_distribution<double> shake(0, tremor);
    for (double t = 0; t <= seconds; t += every) {
        lags.at_s.push_back(t);
        lags.lag_s.push_back(baseline(t) + (tremor > 0 ? shake(random) : 0.0));
    }
    return lags;
}

// Every lag read as a free click's.
std::vector<double> read_free(const FreeLags& lags, double fallback_s) {
    std::vector<LagReading> readings;
    for (const double lag : lags.lag_s) {
        readings.push_back({true, lag});
    }
    return smoothed_baseline(lags.at_s, readings, fallback_s);
}

double worst_miss(const std::vector<double>& read, const std::vector<double>& at,
                  double (*truth)(double)) {
    double worst = 0;
    for (std::size_t k = 0; k < at.size(); ++k) {
        worst = std::max(worst, std::fabs(read[k] - truth(at[k])));
    }
    return worst;
}

TEST(StreamCheckBaseline, TheBaselineFollowsItsDriftAndNotItsTremorOrItsOutliers) {
    struct Case {
        const char* name;
        double tremor;
        double (*truth)(double);
        double within;
    };
    // A steady hand on a lag that climbs from 2 to 6 s in a minute and a
    // half, then falls back: a race-wide number would be 2 s off at the ends.
    const auto drifting = [](double t) { return 2 + 4 * std::sin(t / 60.0); };
    // A shaky hand (a road operator, lags 0.9 s either way) on a steady 8 s:
    // a line through the nearest few lags would follow the shake.
    const auto steady = [](double) { return 8.0; };
    const Case kCases[] = {
        {"a steady hand on a drifting lag", 0.05, +drifting, 0.15},
        {"a shaky hand on a steady lag", 0.9, +steady, 0.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FreeLags lags = free_lags(180, 2.0, c.tremor, c.truth);
        EXPECT_LT(worst_miss(read_free(lags, 3.0), lags.at_s, c.truth), c.within);
    }
}

TEST(StreamCheckBaseline, AFreeLagFarOffTheLineIsNotTheBaseline) {
    // Lags of 3 s, but one click waited on a slow page turn (5 s) and one was
    // paired with the runner after its own (1 s): neither moves the line.
    FreeLags lags = free_lags(60, 1.5, 0.02, [](double) { return 3.0; });
    lags.lag_s[20] = 5.0;
    lags.lag_s[21] = 1.0;
    const std::vector<double> read = read_free(lags, 2.0);
    for (std::size_t k = 18; k <= 23; ++k) {
        EXPECT_NEAR(read[k], 3.0, 0.1) << "click " << k;
    }
}

TEST(StreamCheckBaseline, ClicksBetweenFreeOnesAndWithNoneFreeAreRead) {
    // A click that says nothing, between free ones, takes the line between
    // them; with no free click at all, the fallback.
    const std::vector<double> at{0, 2, 6, 10, 12};
    const std::vector<LagReading> readings{{true, 3.0}, {true, 3.0}, {}, {true, 4.0}, {true, 4.0}};
    EXPECT_NEAR(smoothed_baseline(at, readings, 9.0)[2], 3.5, 0.15);
    EXPECT_EQ(smoothed_baseline({1.0, 2.0}, {{}, {false, 1.0}}, 2.5),
              (std::vector<double>{2.5, 2.5}));
}

TEST(StreamCheckBaseline, AFewClicksSecondsEarlyDoNotWidenTheNoiseOfTheWholeRace) {
    // Runners 3 s apart, each bib clicked 2 s after its SPACE with a tremor
    // of a tenth; in the second case 8 clicks of 120 come 3 s early (the
    // operator caught up, and the baseline follows only slowly). How early
    // the clicks come stays the tremor's, so the rest of the race keeps its
    // sharpness; read from the squares it would be near a second.
    struct Case {
        const char* name;
        int early_clicks;
    };
    const Case kCases[] = {{"a steady operator", 0}, {"a few clicks seconds early", 8}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        std::normal_distribution<double> shake(0, 0.1);
        RaceStreams streams;
        std::vector<AlignedStep> steps;
        for (int k = 0; k < 120; ++k) {
            const double space_s = 3.0 * k;
            const double early_s = k >= 60 && k < 60 + c.early_clicks ? 3.0 : 0.0;
            const double click_s = space_s + 2.0 + shake(random) - early_s;
            streams.times.push_back({{}, static_cast<std::int64_t>(space_s * 1e6)});
            streams.bibs.push_back({k + 1, k + 1, static_cast<std::int64_t>(click_s * 1e6), 0});
            steps.push_back({k, k});
        }
        const StreamSeconds secs = seconds_of(streams);
        OperatorModel model = first_model(streams, secs, 2.0, nullptr);
        for (int round = 0; round < 3; ++round) {
            model = refined_model(secs, steps, model, nullptr);
        }
        EXPECT_LT(model.early_s, 0.25);
    }
}

TEST(StreamCheckBaseline, ABaselineNoFreeClickCouldTellIsAsDoubtfulAsOneNeverRead) {
    // Runners 0.3 s apart and a hand of 0.8 s a click: after the first,
    // every click waits for the one before, and the line-up leaves the
    // first time and the first bib alone, so no click the hand was free for
    // is paired. Its baseline is a guess, and says so.
    RaceStreams streams;
    std::vector<AlignedStep> steps{{0, -1}, {-1, 0}};
    for (int k = 0; k < 60; ++k) {
        streams.times.push_back({{}, static_cast<std::int64_t>(k * 0.3e6)});
        streams.bibs.push_back({k + 1, k + 1, static_cast<std::int64_t>((2.0 + k * 0.8) * 1e6), 0});
        if (k > 0) {
            steps.push_back({k, k});
        }
    }
    const StreamSeconds secs = seconds_of(streams);
    const OperatorModel first = first_model(streams, secs, 2.0, nullptr);
    const OperatorModel model = refined_model(secs, steps, first, nullptr);
    ASSERT_EQ(model.baseline_doubt_s.size(), streams.bibs.size());
    for (const double doubt : model.baseline_doubt_s) {
        EXPECT_GT(doubt, 1.0);
    }
}

TEST(StreamCheckSure, APartingEditIsSureFromLittleAnExcursionFromMuchAndInsideOnlyASureOne) {
    // Steps as excursions_of() numbers them: a parting edit (one step) and an
    // excursion (two steps, parting and rejoining), and one excursion inside
    // another.
    struct Case {
        const char* name;
        std::vector<AlignedStep> steps;
        std::vector<double> support;
        std::vector<bool> sure;
    };
    const AlignedStep pair{0, 0};
    const AlignedStep lone_time{0, -1};
    const AlignedStep lone_bib{-1, 0};
    const SureSupport threshold{1.0, 16.0};
    const Case kCases[] = {
        {"a parting edit a little better than any other place",
         {pair, lone_time, pair},
         {2.0},
         {true}},
        {"a parting edit no better than another place", {pair, lone_time, pair}, {0.5}, {false}},
        {"an excursion a pack could make on a sound race",
         {pair, lone_time, pair, lone_bib, pair},
         {10.0},
         {false}},
        {"an excursion far better than any line-up without it",
         {pair, lone_time, pair, lone_bib, pair},
         {20.0},
         {true}},
        {"an edit inside an excursion that is not sure",
         {lone_time, lone_time, lone_bib, lone_bib},
         {10.0, 30.0},
         {false, false}},
        {"an edit inside a sure excursion",
         {lone_time, lone_time, lone_bib, lone_bib},
         {30.0, 30.0},
         {true, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Weighed weighed;
        weighed.excursions = excursions_of(c.steps);
        ASSERT_EQ(weighed.excursions.within.size(), c.support.size());
        weighed.support = c.support;
        EXPECT_EQ(sure_excursions(weighed, threshold), c.sure);
    }
}

TEST(StreamCheckSure, ASureEditWithAnotherOfItsStreamBesideItIsNotSureOfItsPlace) {
    // Steps, their excursions as excursions_of() numbers them, and which
    // excursions were sure by their support.
    struct Case {
        const char* name;
        std::vector<AlignedStep> steps;
        std::vector<bool> sure_by_support;
        std::vector<bool> sure;
    };
    const Case kCases[] = {
        {"a sure lone bib three bibs from an uncertain lone bib",
         {{0, 0}, {-1, 1}, {1, 2}, {2, 3}, {-1, 4}, {3, 5}},
         {true, false},
         {false, false}},
        {"a sure lone time far from an uncertain lone time",
         {{0, 0}, {1, -1}, {2, 1}, {20, -1}, {21, 19}},
         {true, false},
         {true, false}},
        {"two sure lone times side by side: either could be the one",
         {{0, 0}, {1, -1}, {2, -1}, {3, 1}},
         {true, true},
         {false, false}},
        {"an edit inside an excursion whose place is in doubt",
         {{0, -1}, {1, -1}, {-1, 0}, {-1, 1}, {2, 2}, {3, -1}, {4, 3}},
         {true, true, false},
         {false, false, false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Excursions excursions = excursions_of(c.steps);
        ASSERT_EQ(excursions.within.size(), c.sure_by_support.size());
        EXPECT_EQ(sure_in_place(c.steps, excursions.of_step, excursions.within, c.sure_by_support),
                  c.sure);
    }
}

}  // namespace
}  // namespace talvorn::timer
