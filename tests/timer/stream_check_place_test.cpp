// SPDX-License-Identifier: GPL-3.0-or-later
// Where a slip that parts the streams for good is named: the cost of the
// cheapest line-up that leaves each entry alone, and the place whose three
// places hold most of the weight of those line-ups.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "timer/archive/stream_check_lineup.hpp"
#include "timer/archive/stream_check_model.hpp"
#include "timer/archive/stream_check_support.hpp"

namespace talvorn::timer {
namespace {

constexpr double kFar = 20;  // a place that explains the race far worse

TEST(StreamCheckPlace, TheSlipIsNamedAtTheCentreOfThePlacesThatExplainTheRaceAsWell) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> near;  // entry, its lone cost; the rest kFar
        int at;
        int centre;
        bool within_one_likelier;
    };
    const Case kCases[] = {
        {"one place explains the race", {{10, 0}}, 10, 10, true},
        {"and its neighbours nearly as well", {{9, 0.2}, {10, 0}, {11, 0.2}}, 10, 10, true},
        {"the line-up's place at the edge of the three that explain it",
         {{10, 0.5}, {11, 0}, {12, 0}, {13, 0.5}},
         10,
         11,
         true},
        {"a queue of six places that explain it as well",
         {{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}},
         10,
         10,
         false},
        {"two places six on that explain it as well", {{10, 0}, {16, 0}, {17, 0}}, 10, 10, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<double> cost(40, kFar);
        for (const auto& [entry, value] : c.near) {
            cost[static_cast<std::size_t>(entry)] = value;
        }
        const PlaceOdds odds = place_odds(cost, c.at);
        EXPECT_EQ(odds.centre, c.centre);
        EXPECT_EQ(odds.log_odds >= 0, c.within_one_likelier) << odds.log_odds;
    }
    const PlaceOdds none =
        place_odds(std::vector<double>(40, std::numeric_limits<double>::infinity()), 10);
    EXPECT_EQ(none.centre, 10);
}

TEST(StreamCheckPlace, EachEntryCostsTheCheapestLineUpThatLeavesItAlone) {
    // Twelve runners 3 s apart, each bib clicked 1.5 s after its SPACE, the
    // SPACE of the sixth pressed twice.
    RaceStreams streams;
    for (int k = 0; k < 12; ++k) {
        const std::int64_t space = 10'000'000 + k * 3'000'000;
        streams.times.push_back({{}, space});
        if (k == 5) {
            streams.times.push_back({{}, space + 200'000});
        }
        streams.bibs.push_back({k + 1, k + 1, space + 1'500'000, 0});
    }
    const StreamSeconds secs = seconds_of(streams);
    const OperatorModel model = first_model(streams, secs, 1.5, nullptr);
    EditCosts edits{std::vector<double>(streams.times.size(), 7.5),
                    std::vector<double>(streams.bibs.size(), 7.5)};
    AlignTable table;
    const Alignment best = align(secs, model, edits, table);
    const LoneCosts lone = lone_costs(secs, model, edits);
    // A time must be left alone somewhere: the cheapest is the line-up itself.
    EXPECT_DOUBLE_EQ(*std::min_element(lone.time.begin(), lone.time.end()), best.cost);
    // An edit made far cheaper at one entry is taken there, once: what the
    // line-up costs then, less that cut, is the cheapest that leaves it alone.
    constexpr double kCut = 1000;
    for (std::size_t k = 0; k < lone.time.size(); ++k) {
        EditCosts cheap = edits;
        cheap.lone_time[k] -= kCut;
        EXPECT_NEAR(lone.time[k], align(secs, model, cheap, table).cost + kCut, 1e-6) << k;
    }
    for (std::size_t j = 0; j < lone.bib.size(); ++j) {
        EditCosts cheap = edits;
        cheap.lone_bib[j] -= kCut;
        EXPECT_NEAR(lone.bib[j], align(secs, model, cheap, table).cost + kCut, 1e-6) << j;
        // A bib left alone needs a second time left alone too.
        EXPECT_GE(lone.bib[j], best.cost + 7.5);
    }
}

}  // namespace
}  // namespace talvorn::timer
