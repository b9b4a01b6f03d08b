// SPDX-License-Identifier: GPL-3.0-or-later
// The check against finishes as they come across country: packs whose clicks
// queue behind the operator's hand, a lag whose baseline drifts, and the
// slips made inside them. The operator here is a queue: each bib is clicked
// at its runner's SPACE plus the baseline lag, but never sooner than the
// hand's service time after the click before.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/archive/stream_repair.hpp"

namespace talvorn::timer {
namespace {

enum class Slip { None, MissedSpace, DoubleSpace, MissedClick, WrongThenRight };

struct QueueRace {
    std::vector<double> crosses;                // seconds from the start, in order
    std::function<double(double)> baseline_at;  // the lag's baseline at a moment
    double service_s = 0.8;                     // the hand's quickest click after a click
    std::vector<std::pair<int, Slip>> slips;    // at runners (0-based)
    std::uint32_t seed = 1;
};

struct Simulated {
    RaceStreams streams;
    std::set<std::pair<int, int>> truth;  // (bib, tenths) of every runner with both
    OperatorKnowledge known;
};

constexpr std::int64_t kStartUs = 1'000'000'000;

Simulated simulate(const QueueRace& race) {
    std::mt19937 random(race.seed);
    std::normal_distribution<double> wander(0.0, 0.15);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Simulated out;
    out.known.service_s = race.service_s;
    double last_click = -1e9;
    auto add_time = [&](double at) {
        const auto stamp = kStartUs + static_cast<std::int64_t>(at * 1e6);
        out.streams.times.push_back({reading_from_tenths((stamp - kStartUs) / 100'000), stamp});
    };
    auto add_click = [&](int bib, double at, double baseline) {
        // Cells two apart: the grid's neighbours are left for slips.
        out.streams.bibs.push_back({bib, 2 * bib, kStartUs + static_cast<std::int64_t>(at * 1e6)});
        out.known.baseline_lag_s.push_back(baseline);
        last_click = at;
    };
    for (std::size_t k = 0; k < race.crosses.size(); ++k) {
        Slip slip = Slip::None;
        for (const auto& [runner, planted] : race.slips) {
            slip = runner == static_cast<int>(k) ? planted : slip;
        }
        const int bib = static_cast<int>(k) + 1;
        const double space = race.crosses[k] + 0.1;
        if (slip != Slip::MissedSpace) {
            add_time(space);
        }
        if (slip == Slip::DoubleSpace) {
            add_time(space + 0.15 + 0.1 * unit(random));
        }
        const double baseline = race.baseline_at(space);
        double click = std::max(space + baseline + wander(random),
                                last_click + race.service_s + 0.05 * unit(random));
        if (slip == Slip::WrongThenRight) {
            add_click(900 - bib, click, baseline);  // far off on the grid
            click += 1.2;
        }
        if (slip != Slip::MissedClick) {
            add_click(bib, click, baseline);
        }
        if (slip != Slip::MissedSpace && slip != Slip::MissedClick) {
            out.truth.insert({bib, static_cast<int>((space * 1e6) / 100'000)});
        }
    }
    out.streams.bibs_on_grid = 999 - static_cast<int>(out.streams.bibs.size());
    return out;
}

int right_pairs(const Simulated& sim, const std::vector<FinishSlot>& places) {
    int right = 0;
    for (const FinishSlot& slot : places) {
        right += sim.truth.count({slot.bib, slot.minutes * 600 + slot.seconds_tenths}) ? 1 : 0;
    }
    return right;
}

std::vector<FinishSlot> places_as_recorded(const RaceStreams& s) {
    std::vector<FinishSlot> places(std::max(s.times.size(), s.bibs.size()));
    for (std::size_t k = 0; k < places.size(); ++k) {
        if (k < s.times.size()) {
            places[k].minutes = static_cast<std::uint8_t>(s.times[k].time.minutes);
            places[k].seconds_tenths = static_cast<std::uint16_t>(s.times[k].time.seconds_tenths);
        }
        if (k < s.bibs.size()) {
            places[k].bib = static_cast<std::uint16_t>(s.bibs[k].bib);
        }
    }
    return places;
}

std::string described(const StreamCheck& check, const RaceStreams& streams) {
    std::string text;
    for (const Finding& f : check.findings) {
        text += finding_headline(f, streams) + "\n" + finding_evidence(f) + "\n";
    }
    return text.empty() ? "no finding\n" : text;
}

// Runners every `gap` seconds from `from`.
void add_runners(std::vector<double>& crosses, int count, double gap) {
    const double from = crosses.empty() ? 60 : crosses.back();
    for (int k = 1; k <= count; ++k) {
        crosses.push_back(from + gap * k);
    }
}

// A field that comes as cross-country fields do: steady runners, packs of
// three to six within a second, and sprints a tenth or two apart.
std::vector<double> cross_country_field(int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> crosses{60};
    while (static_cast<int>(crosses.size()) < count) {
        const double pick = unit(random);
        if (pick < 0.25) {
            const int pack = 3 + static_cast<int>(random() % 4);
            for (int k = 0; k < pack && static_cast<int>(crosses.size()) < count; ++k) {
                crosses.push_back(crosses.back() + 0.3 + 0.6 * unit(random));
            }
        } else if (pick < 0.3) {
            crosses.push_back(crosses.back() + 0.05 + 0.15 * unit(random));
        } else {
            crosses.push_back(crosses.back() + 2.5 + 6 * unit(random));
        }
    }
    return crosses;
}

double steady(double) {
    return 3.0;
}

int sure_count(const StreamCheck& check) {
    int sure = 0;
    for (const Finding& f : check.findings) {
        sure += f.sure ? 1 : 0;
    }
    return sure;
}

TEST(StreamCheckPacks, SoundRacesThatLookSlippedToAMedianGiveNoSureFinding) {
    struct Case {
        const char* what;
        QueueRace race;
    };
    std::vector<double> pack_of_nine;
    add_runners(pack_of_nine, 30, 5.0);
    // Nine runners 0.25 s apart and a hand that needs a second a click: the
    // lag climbs by 6 s through the pack and drains slowly behind it.
    add_runners(pack_of_nine, 8, 0.25);
    add_runners(pack_of_nine, 10, 1.5);
    add_runners(pack_of_nine, 30, 5.0);
    // Runners 1.5 to 4.5 s apart: on a field spaced evenly a drift of one gap
    // would be a stream shifted by one, and no check could tell them apart.
    std::vector<double> steady_field{60};
    std::mt19937 random(21);
    while (steady_field.size() < 200) {
        steady_field.push_back(steady_field.back() + 2 +
                               4 * std::uniform_real_distribution<double>(0, 1)(random));
    }
    const Case cases[] = {
        {"a pack of nine", {pack_of_nine, steady, 1.0, {}, 3}},
        {"a lag drifting from 2 s to 6 s and back",
         {steady_field, [](double t) { return 4.0 - 2.0 * std::cos((t - 60) / 70); }, 0.7, {}, 5}},
        {"packs and sprints across country", {cross_country_field(300, 7), steady, 0.9, {}, 7}},
    };
    for (const Case& c : cases) {
        const Simulated sim = simulate(c.race);
        const StreamCheck check = check_streams(sim.streams);
        EXPECT_EQ(sure_count(check), 0) << c.what << "\n" << described(check, sim.streams);
        EXPECT_FALSE(check.more_than_slips) << c.what;
        // The repair leaves a sound race exactly as recorded.
        EXPECT_EQ(right_pairs(sim, repaired_places(sim.streams, check)),
                  static_cast<int>(sim.truth.size()))
            << c.what;
    }
}

TEST(StreamCheckPacks, SlipsInsidePacksAreNamedSureNearTheirPlaceAndRepaired) {
    std::vector<double> packed;
    add_runners(packed, 40, 4.0);
    add_runners(packed, 5, 0.5);  // a pack of six
    add_runners(packed, 40, 4.0);
    std::vector<double> four_hundred = cross_country_field(400, 11);

    struct Case {
        const char* what;
        std::vector<double> crosses;
        std::pair<int, Slip> slip;
        int place;                 // the results file's line the slip shows at
        std::set<SlipKind> kinds;  // its kind, or the look-alike
    };
    const Case cases[] = {
        {"a missed SPACE inside a pack",
         packed,
         {43, Slip::MissedSpace},
         44,
         {SlipKind::MissingTime, SlipKind::ExtraBib}},
        {"a missed click inside a pack",
         packed,
         {42, Slip::MissedClick},
         43,
         {SlipKind::MissingBib, SlipKind::ExtraTime}},
        {"a double SPACE in a race of 400",
         four_hundred,
         {200, Slip::DoubleSpace},
         202,
         {SlipKind::ExtraTime, SlipKind::MissingBib}},
        {"a wrong bib, then the right one",
         packed,
         {20, Slip::WrongThenRight},
         21,
         {SlipKind::ExtraBib, SlipKind::MissingTime}},
    };
    for (const Case& c : cases) {
        const Simulated sim = simulate({c.crosses, steady, 0.8, {c.slip}, 9});
        const StreamCheck check = check_streams(sim.streams);
        SCOPED_TRACE(std::string(c.what) + "\n" + described(check, sim.streams));
        // One finding, not a cascade.
        ASSERT_EQ(check.findings.size(), 1u);
        const Finding& f = check.findings[0];
        EXPECT_TRUE(f.sure);
        EXPECT_LE(std::abs(f.place - c.place), 1);
        EXPECT_TRUE(c.kinds.count(f.kind)) << slip_words(f.kind);
        const int before = right_pairs(sim, places_as_recorded(sim.streams));
        const int after = right_pairs(sim, repaired_places(sim.streams, check));
        EXPECT_GT(after, before);
        EXPECT_GE(after, static_cast<int>(sim.truth.size()) - 2);
    }
}

TEST(StreamCheckPacks, ASureSlipInsideAPackIsSureOfItsPlaceToo) {
    // Six runners 0.4 s apart reach a hand that needs 0.9 s a click: every
    // click of the pack waits on the hand, so the streams say that a slip
    // is in the pack better than they say where. A finding whose place does
    // not explain the race clearly better than the places beside it is
    // uncertain, and the repair leaves it.
    std::vector<double> field;
    add_runners(field, 30, 4.0);
    add_runners(field, 5, 0.4);
    add_runners(field, 30, 4.0);
    struct Case {
        const char* what;
        std::pair<int, Slip> slip;
        std::uint32_t seed;
    };
    const Case kCases[] = {
        {"a missed SPACE at the pack's head", {29, Slip::MissedSpace}, 1},
        {"a missed click in the pack's middle", {32, Slip::MissedClick}, 7},
    };
    for (const Case& c : kCases) {
        const Simulated sim = simulate({field, steady, 0.9, {c.slip}, c.seed});
        const StreamCheck check = check_streams(sim.streams);
        SCOPED_TRACE(std::string(c.what) + "\n" + described(check, sim.streams));
        for (const Finding& f : check.findings) {
            if (f.sure) {
                EXPECT_LE(std::abs(f.place - (c.slip.first + 1)), 1);
            }
        }
        EXPECT_GE(right_pairs(sim, repaired_places(sim.streams, check)),
                  right_pairs(sim, places_as_recorded(sim.streams)));
    }
}

TEST(StreamCheckPacks, AWrongBibPutRightOnTheCellBesideItIsAnExtraBib) {
    std::vector<double> crosses;
    add_runners(crosses, 60, 4.0);
    Simulated sim = simulate({crosses, steady, 0.8, {}, 13});
    // Runner 30's click first lands on the cell beside its own, and the
    // right cell is clicked 1.4 s later.
    const StreamBib right = sim.streams.bibs[29];
    StreamBib wrong = right;
    wrong.cell = right.cell + 1;
    wrong.bib = 700;
    sim.streams.bibs[29].stamp_us += 1'400'000;
    sim.streams.bibs.insert(sim.streams.bibs.begin() + 29, wrong);
    const StreamCheck check = check_streams(sim.streams);
    ASSERT_EQ(check.findings.size(), 1u) << described(check, sim.streams);
    EXPECT_EQ(check.findings[0].kind, SlipKind::ExtraBib);
    EXPECT_FALSE(check.findings[0].alternative);
    EXPECT_EQ(check.findings[0].place, 30);
    EXPECT_TRUE(check.findings[0].sure);
    EXPECT_EQ(right_pairs(sim, repaired_places(sim.streams, check)),
              static_cast<int>(sim.truth.size()));
}

TEST(StreamCheckPacks, WhatIsKnownOfTheOperatorIsUsedInsteadOfEstimated) {
    std::vector<double> packed;
    add_runners(packed, 40, 4.0);
    add_runners(packed, 5, 0.5);
    add_runners(packed, 40, 4.0);
    const Simulated sim = simulate({packed, steady, 0.8, {{20, Slip::MissedSpace}}, 9});
    const StreamCheck told = check_streams(sim.streams, &sim.known);
    ASSERT_EQ(told.findings.size(), 1u) << described(told, sim.streams);
    EXPECT_EQ(told.findings[0].place, 21);
    EXPECT_TRUE(told.findings[0].sure);
    EXPECT_NEAR(told.typical_lag_s, 3.0, 1e-9);  // the baseline as told, not estimated
    // Knowledge of another race's length is not knowledge: it is estimated.
    OperatorKnowledge wrong_length = sim.known;
    wrong_length.baseline_lag_s.pop_back();
    const StreamCheck estimated = check_streams(sim.streams, &wrong_length);
    EXPECT_EQ(estimated.findings.size(), 1u);
}

TEST(StreamCheckPacks, SoundFieldsAcrossCountryOnADriftingLagGiveNoSureFindingAndFewOthers) {
    // Packs, sprints and steady runners under a lag that wanders from 2 to
    // 7 s and back over the race. On fields like these a stretch shifted by
    // one inside a pack can explain the clicks a little better than the
    // truth, and a lag read as one number for the race mistakes the drift
    // for slips: neither may be sure, and the drift must not read as a run
    // of findings.
    struct Case {
        std::uint32_t seed;
        double service_s;
        double period_s;
    };
    const Case kCases[] = {{11, 0.6, 90},  {12, 0.7, 120}, {13, 0.8, 150},  {14, 0.9, 200},
                           {15, 1.0, 100}, {16, 0.6, 250}, {17, 0.7, 80},   {18, 0.8, 300},
                           {19, 0.9, 110}, {20, 1.0, 180}, {21, 0.65, 140}, {22, 0.75, 160}};
    for (const Case& c : kCases) {
        const double period = c.period_s;
        QueueRace race{cross_country_field(300, c.seed),
                       [period](double t) { return 4.5 - 2.5 * std::cos((t - 60) / period); },
                       c.service_s,
                       {},
                       c.seed};
        const Simulated sim = simulate(race);
        const StreamCheck check = check_streams(sim.streams);
        SCOPED_TRACE("seed " + std::to_string(c.seed) + "\n" + described(check, sim.streams));
        EXPECT_EQ(sure_count(check), 0);
        EXPECT_LE(check.findings.size(), 2u);
    }
}

}  // namespace
}  // namespace talvorn::timer
