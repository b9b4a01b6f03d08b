// SPDX-License-Identifier: GPL-3.0-or-later
// The chute's queue lining its bibs up with the merged times: where a bib
// the chute let by was let by, as far as the entries' stamps can say.

#include "results/merge_chute_lineup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "support/case_names.hpp"

namespace talvorn::results {
namespace {

constexpr std::int64_t kFirstPressUs = 900'000'000;

// A stretch of a field: so many runners, each this far behind the one before.
struct Stretch {
    int runners = 0;
    double gap_s = 0;
};

struct Queue {
    std::vector<ChuteTime> times;
    std::vector<timer::StreamBib> bibs;
};

// The runners of `stretches` in order, each walking 15 to 25 s to the
// recorder, who takes 1.2 to 2.5 s a runner, also for one let by.
Queue chute_queue(const std::vector<Stretch>& stretches, const std::set<int>& let_by,
                  unsigned seed = 5) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Queue q;
    std::int64_t press = kFirstPressUs;
    std::int64_t free = 0;
    int runner = 0;
    for (const Stretch& s : stretches) {
        for (int k = 0; k < s.runners; ++k, ++runner) {
            press += static_cast<std::int64_t>(s.gap_s * 1e6);
            q.times.push_back({press, false, 0});
            const std::int64_t reaches =
                press + static_cast<std::int64_t>((15 + 10 * unit(random)) * 1e6);
            free = std::max(free, reaches) +
                   static_cast<std::int64_t>((1.2 + 1.3 * unit(random)) * 1e6);
            if (!let_by.contains(runner)) {
                q.bibs.push_back({100 + runner, 1, free});
            }
        }
    }
    return q;
}

struct LetByCase {
    const char* name;
    std::vector<Stretch> field;
    std::set<int> let_by;  // runners (0-based) the chute let by
    // The stamps say the very place of each; else only the places in doubt
    // around where the line-up put it hold it.
    bool sure = true;
};

class ChuteLetBy : public ::testing::TestWithParam<LetByCase> {};

// A runner let by takes the recorder a service all the same: in a stretch
// where runners wait, its entries show a gap of two services; where the
// recorder is free, the lags after it are a runner's gap out. The line-up
// puts each runner let by where the queue says, or names the places in
// doubt, and then the runner is among them.
TEST_P(ChuteLetBy, EachRunnerLetByIsPlacedWhereTheQueueSaysOrAmongThePlacesInDoubt) {
    const LetByCase& c = GetParam();
    const Queue q = chute_queue(c.field, c.let_by);
    ChuteGaps gaps;
    gaps.times_without_bibs = true;
    const ChuteLineup lineup = line_up_every_bib(q.times, q.bibs, nullptr, gaps);
    ASSERT_EQ(lineup.steps.size(), q.times.size());
    ASSERT_EQ(lineup.missed.size(), c.let_by.size());
    std::set<int> missed;
    std::vector<bool> left_out(lineup.steps.size(), false);
    std::vector<std::pair<int, int>> doubt;
    for (const int step : lineup.missed) {
        missed.insert(lineup.steps[static_cast<std::size_t>(step)].time);
        doubt.push_back(missed_bib_doubt(q.times, q.bibs, lineup.steps, left_out, step));
    }
    if (c.sure) {
        EXPECT_EQ(missed, c.let_by);
        for (const auto& step : lineup.steps) {
            if (step.bib >= 0) {
                EXPECT_EQ(q.bibs[static_cast<std::size_t>(step.bib)].bib, 100 + step.time);
            }
        }
        return;
    }
    EXPECT_NE(missed, c.let_by) << "the case no longer shows the places in doubt";
    for (const int runner : c.let_by) {
        EXPECT_TRUE(std::any_of(doubt.begin(), doubt.end(), [&](const auto& range) {
            return range.first <= runner && runner <= range.second;
        })) << runner;
    }
}

// Thirty runners 10 s apart (the recorder free for each), sixty 0.7 s apart
// (it falls a minute behind), and twenty 10 s apart again.
const std::vector<Stretch> kPackField = {{30, 10.0}, {60, 0.7}, {20, 10.0}};

INSTANTIATE_TEST_SUITE_P(
    Queues, ChuteLetBy,
    ::testing::Values(
        LetByCase{"in_a_free_stretch", kPackField, {12}},
        LetByCase{"deep_in_a_queue", kPackField, {70}},
        LetByCase{"two_in_one_queue", kPackField, {45, 75}},
        LetByCase{"two_in_a_row", kPackField, {40, 41}},
        LetByCase{"queue_and_free", kPackField, {8, 52, 100}},
        // Runners 4 to 6 s apart whose walks differ by up to 10 s: the
        // recorder is free for about one entry in three.
        LetByCase{"road_4s", {{100, 4.0}}, {50}}, LetByCase{"road_6s", {{100, 6.0}}, {50}},
        LetByCase{"road_5s", {{100, 5.0}}, {30, 70}, false},
        LetByCase{"road_3s", {{100, 3.0}}, {50}, false},
        // The recorder gave up for the last ten runners: more in
        // a row than the queue tells apart.
        LetByCase{"the_last_ten", kPackField, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}}),
    testing::CaseName());

// Wherever in the pack the one runner is let by, the queue's gaps say where:
// a recorder's services spread as they do (here evenly, 1.2 to 2.5 s), so
// one service is at most 2.5 s and two at least 2.4 s. The pack's last
// runner leaves its gap where the recorder is about to be free: it is placed
// there or named among the places in doubt.
TEST(ChuteLetBy, ARunnerLetByAnywhereInAQueueIsPlacedThere) {
    for (int runner = 30; runner < 90; ++runner) {
        const Queue q = chute_queue(kPackField, {runner});
        ChuteGaps gaps;
        gaps.times_without_bibs = true;
        const ChuteLineup lineup = line_up_every_bib(q.times, q.bibs, nullptr, gaps);
        ASSERT_EQ(lineup.missed.size(), 1u) << runner;
        const int missed = lineup.missed.front();
        const int placed = lineup.steps[static_cast<std::size_t>(missed)].time;
        if (runner < 89) {
            EXPECT_EQ(placed, runner);
            continue;
        }
        const std::vector<bool> left_out(lineup.steps.size(), false);
        const auto [first, last] =
            missed_bib_doubt(q.times, q.bibs, lineup.steps, left_out, missed);
        EXPECT_TRUE(placed == runner || (first <= runner && runner <= last))
            << placed << " " << first << " " << last;
    }
}

}  // namespace
}  // namespace talvorn::results
