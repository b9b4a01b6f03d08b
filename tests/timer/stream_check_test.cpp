// SPDX-License-Identifier: GPL-3.0-or-later
// The two streams of real races (tests/fixtures/races) as an operator makes
// them, with slips planted at known runners: the check must name the place and
// the kind, and its repair must give back the race as it was run.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/paths.hpp"
#include "support/race_log.hpp"
#include "support/slip_simulator.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/archive/stream_repair.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::timer {
namespace {

using testing::expected_finding;
using testing::ExpectedFinding;
using testing::Operator;
using testing::PlantedSlip;
using testing::Slip;

std::vector<testing::LoggedFinish> race_log(const std::string& name) {
    return testing::read_race_log(testing::source_dir() / "tests/fixtures/races" / name);
}

const char* const kRaces[] = {"giffordtown-2025.tsv", "cupar-5-2026.tsv", "strath-blebo-2025.tsv"};

// One quick operator, one slow one who wanders more.
const Operator kOperators[] = {{1.0, 0.2, 7}, {8.0, 1.0, 11}};

std::vector<std::string> lines_of(const std::vector<FinishSlot>& places) {
    std::vector<std::string> lines;
    for (const FinishSlot& slot : places) {
        lines.push_back(results_line(slot));
    }
    return lines;
}

std::string described(const StreamCheck& check) {
    std::string text;
    for (const Finding& f : check.findings) {
        text += finding_line(f, check) + "\n";
    }
    return text.empty() ? "no finding\n" : text;
}

TEST(StreamCheck, SoundRacesGiveNoFindingForQuickAndSlowOperators) {
    for (const char* name : kRaces) {
        for (const Operator& op : kOperators) {
            const auto race = testing::simulate_race(race_log(name), op, {});
            const StreamCheck check = check_streams(race.streams);
            EXPECT_TRUE(check.findings.empty()) << name << " lag " << op.lag_s << "\n"
                                                << described(check);
            EXPECT_NEAR(check.typical_lag_s, op.lag_s, op.jitter_s + 0.5) << name;
            EXPECT_EQ(lines_of(repaired_places(race.streams, check)), lines_of(race.truth));
        }
    }
}

// A runner who crossed within a second of a neighbour: inside a bunch a slip
// can show a place or two off, and a double SPACE looks like a runner.
bool in_bunch(const std::vector<testing::LoggedFinish>& log, int runner) {
    const auto r = static_cast<std::size_t>(runner);
    return (r > 0 && log[r].tenths - log[r - 1].tenths <= 10) ||
           (r + 1 < log.size() && log[r + 1].tenths - log[r].tenths <= 10);
}

// The start, a runner from the middle on who is clear of bunches, one from
// the middle on inside a bunch, the end.
std::vector<int> places_to_slip(const std::vector<testing::LoggedFinish>& log) {
    const int last = static_cast<int>(log.size()) - 1;
    int middle = last / 2;
    while (middle < last && (in_bunch(log, middle) || in_bunch(log, middle + 1))) {
        ++middle;
    }
    int bunched = last / 2;
    while (bunched < last && !in_bunch(log, bunched)) {
        ++bunched;
    }
    return {0, middle, bunched, last};
}

// The other slip that shifts the later lags the same way.
SlipKind look_alike(SlipKind kind) {
    switch (kind) {
        case SlipKind::MissingTime:
            return SlipKind::ExtraBib;
        case SlipKind::ExtraBib:
            return SlipKind::MissingTime;
        case SlipKind::MissingBib:
            return SlipKind::ExtraTime;
        case SlipKind::ExtraTime:
            return SlipKind::MissingBib;
    }
    return kind;
}

int times_kept(const std::vector<FinishSlot>& places) {
    int kept = 0;
    for (const FinishSlot& slot : places) {
        kept += slot.has_time() ? 1 : 0;
    }
    return kept;
}

TEST(StreamCheck, EachSlipAtTheStartTheMiddleAndTheEndIsNamedAndRepaired) {
    const Slip kSlips[] = {Slip::MissedSpace, Slip::DoubleSpace, Slip::MissedClick,
                           Slip::DoubleClick};
    for (const char* name : kRaces) {
        const auto log = race_log(name);
        for (const Operator& op : kOperators) {
            for (const Slip slip : kSlips) {
                for (const int runner : places_to_slip(log)) {
                    const PlantedSlip planted{slip, runner};
                    const auto race = testing::simulate_race(log, op, {planted});
                    const StreamCheck check = check_streams(race.streams);
                    const ExpectedFinding want = expected_finding(planted);
                    SCOPED_TRACE(std::string(name) + " lag " + std::to_string(op.lag_s) + " slip " +
                                 std::to_string(static_cast<int>(slip)) + " runner " +
                                 std::to_string(runner) + "\n" + described(check));
                    ASSERT_EQ(check.findings.size(), 1u);
                    const Finding& f = check.findings[0];
                    const auto repaired = repaired_places(race.streams, check);
                    if (!in_bunch(log, runner)) {
                        EXPECT_EQ(f.place, want.place);
                        EXPECT_EQ(f.kind, want.kind);
                        EXPECT_EQ(lines_of(repaired), lines_of(race.truth));
                        continue;
                    }
                    // Inside a bunch the slip is found near its place, as
                    // its kind or the look-alike: two runners a few
                    // hundredths apart leave what a double press leaves.
                    EXPECT_TRUE(f.kind == want.kind || f.alternative == want.kind ||
                                f.kind == look_alike(want.kind));
                    EXPECT_LE(std::abs(f.place - want.place), 3);
                }
            }
        }
    }
}

TEST(StreamCheck, TwoSlipsInOneRaceAreBothNamedInPlaceOrder) {
    struct Case {
        const char* race;
        std::vector<PlantedSlip> slips;
        std::vector<ExpectedFinding> findings;  // places as the race was recorded
    };
    const Case kCases[] = {
        {"cupar-5-2026.tsv",
         {{Slip::MissedSpace, 10}, {Slip::DoubleClick, 120}},
         {{SlipKind::MissingTime, 11}, {SlipKind::ExtraBib, 122}}},
        {"cupar-5-2026.tsv",
         {{Slip::MissedClick, 32}, {Slip::DoubleSpace, 150}},
         {{SlipKind::MissingBib, 33}, {SlipKind::ExtraTime, 152}}},
        {"giffordtown-2025.tsv",
         {{Slip::DoubleSpace, 5}, {Slip::MissedClick, 100}},
         {{SlipKind::ExtraTime, 7}, {SlipKind::MissingBib, 102}}},
        {"strath-blebo-2025.tsv",
         {{Slip::MissedSpace, 20}, {Slip::MissedSpace, 60}},
         {{SlipKind::MissingTime, 21}, {SlipKind::MissingTime, 61}}},
    };
    for (const Case& c : kCases) {
        for (const Operator& op : kOperators) {
            const auto race = testing::simulate_race(race_log(c.race), op, c.slips);
            const StreamCheck check = check_streams(race.streams);
            SCOPED_TRACE(std::string(c.race) + " lag " + std::to_string(op.lag_s) + "\n" +
                         described(check));
            ASSERT_EQ(check.findings.size(), c.findings.size());
            bool bunched = false;
            for (std::size_t k = 0; k < c.findings.size(); ++k) {
                const Finding& f = check.findings[k];
                // Inside a bunch a slow hand's clicks may show a slip a place off.
                if (in_bunch(race_log(c.race), c.slips[k].runner)) {
                    bunched = true;
                    EXPECT_LE(std::abs(f.place - c.findings[k].place), 1);
                    EXPECT_TRUE(f.kind == c.findings[k].kind ||
                                f.alternative == c.findings[k].kind);
                    continue;
                }
                EXPECT_EQ(f.place, c.findings[k].place);
                EXPECT_EQ(f.kind, c.findings[k].kind);
            }
            if (!bunched) {
                EXPECT_EQ(lines_of(repaired_places(race.streams, check)), lines_of(race.truth));
            }
        }
    }
}

TEST(StreamCheck, TwelveSlipsOfOneKindBeforeAnyOfTheOtherAreAllFollowed) {
    // Twelve missed SPACEs and then twelve missed clicks leave the counts
    // equal, yet between them the bibs run twelve slots ahead of the times:
    // the line-up must let the streams part by twelve beyond their count
    // difference, each way. Four hundred runners, every slip clear of bunches.
    constexpr int kApart = 12;
    std::mt19937 random(16);
    std::vector<std::vector<testing::LoggedFinish>> logs;
    for (const char* name : kRaces) {
        logs.push_back(race_log(name));
    }
    const auto field = testing::field_from_logs(logs, 400, random);
    std::vector<int> runners;
    for (int r = 5; r < 395 && static_cast<int>(runners.size()) < 2 * kApart; ++r) {
        if (!in_bunch(field, r) && !in_bunch(field, r + 1) &&
            (runners.empty() || r - runners.back() >= 12)) {
            runners.push_back(r);
        }
    }
    ASSERT_EQ(runners.size(), 2u * kApart);
    for (const bool times_first : {true, false}) {
        std::vector<PlantedSlip> slips;
        std::vector<ExpectedFinding> want;
        int times_missed = 0, bibs_missed = 0;
        for (int k = 0; k < 2 * kApart; ++k) {
            const bool time_missed = (k < kApart) == times_first;
            const int runner = runners[static_cast<std::size_t>(k)];
            // A missing time stands at its bib's line, a missing bib at its
            // time's line.
            if (time_missed) {
                slips.push_back({Slip::MissedSpace, runner});
                want.push_back({SlipKind::MissingTime, runner + 1 - bibs_missed});
                ++times_missed;
            } else {
                slips.push_back({Slip::MissedClick, runner});
                want.push_back({SlipKind::MissingBib, runner + 1 - times_missed});
                ++bibs_missed;
            }
        }
        const Operator op{1.0, 0.2, 7};
        const auto race = testing::simulate_race(field, op, slips);
        const StreamCheck check = check_streams(race.streams);
        SCOPED_TRACE(std::string(times_first ? "times" : "bibs") + " first\n" + described(check));
        ASSERT_EQ(check.findings.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(check.findings[k].place, want[k].place) << k;
            EXPECT_EQ(check.findings[k].kind, want[k].kind) << k;
        }
        EXPECT_EQ(lines_of(repaired_places(race.streams, check)), lines_of(race.truth));
    }
}

TEST(StreamCheck, FindingLinesSayTheKindThePlaceAndTheLags) {
    const auto log = race_log("strath-blebo-2025.tsv");
    const auto race = testing::simulate_race(log, {3.0, 0.3, 5}, {{Slip::MissedSpace, 40}});
    const StreamCheck check = check_streams(race.streams);
    ASSERT_EQ(check.findings.size(), 1u);
    const std::string line = finding_line(check.findings[0], check);
    EXPECT_EQ(line.rfind("place 41: missing time; lags ", 0), 0u) << line;
    EXPECT_NE(line.find(" before and "), std::string::npos) << line;
    EXPECT_NE(line.find("a bib was clicked before its time was taken"), std::string::npos) << line;
}

// Runners crossing at `crosses` (seconds), SPACE at each, each bib clicked
// 1 s later; `extra` adds SPACEs, `missed` leaves out runners' SPACEs and
// `unclicked` their bibs.
RaceStreams hand_made(const std::vector<double>& crosses, const std::vector<double>& extra,
                      const std::vector<int>& missed, int bibs_on_grid,
                      const std::vector<int>& unclicked = {}) {
    RaceStreams streams;
    streams.bibs_on_grid = bibs_on_grid;
    std::vector<double> spaces;
    for (std::size_t k = 0; k < crosses.size(); ++k) {
        if (std::find(missed.begin(), missed.end(), static_cast<int>(k)) == missed.end()) {
            spaces.push_back(crosses[k]);
        }
        const int bib = static_cast<int>(k) + 1;
        if (std::find(unclicked.begin(), unclicked.end(), bib - 1) != unclicked.end()) {
            continue;
        }
        // Cells two apart: runners who finish together seldom have bibs side
        // by side on the grid, where a click could be a slip onto a neighbour.
        streams.bibs.push_back({bib, 2 * bib, static_cast<std::int64_t>((crosses[k] + 1.0) * 1e6)});
    }
    spaces.insert(spaces.end(), extra.begin(), extra.end());
    std::sort(spaces.begin(), spaces.end());
    for (const double at : spaces) {
        const auto stamp = static_cast<std::int64_t>(at * 1e6);
        streams.times.push_back({reading_from_tenths(stamp / 100'000), stamp});
    }
    return streams;
}

TEST(StreamCheck, ASecondSpaceIsAnExtraTimeOnlyWhenTheGridSaysNoBibIsMissing) {
    // A second SPACE 0.6 s after the 5th runner's: a double press or a runner
    // whose bib was never clicked. Only an empty grid tells.
    const std::vector<double> crosses{3, 6, 9, 12, 15, 18, 21, 24, 27, 30};
    for (const int on_grid : {0, 5}) {
        const RaceStreams streams = hand_made(crosses, {15.6}, {}, on_grid);
        const StreamCheck check = check_streams(streams);
        ASSERT_EQ(check.findings.size(), 1u) << described(check);
        EXPECT_EQ(check.findings[0].place, 6);
        if (on_grid == 0) {
            EXPECT_EQ(check.findings[0].kind, SlipKind::ExtraTime);
            EXPECT_FALSE(check.findings[0].alternative);
        } else {
            EXPECT_EQ(check.findings[0].kind, SlipKind::MissingBib);
            EXPECT_EQ(check.findings[0].alternative, SlipKind::ExtraTime);
        }
    }
}

TEST(StreamCheck, ARunnerCloseBehindInABunchIsNeverTakenForADoublePress) {
    // Runners at 12.0, 12.2 and 12.6 s; the 12.2 s runner's bib never
    // clicked. Its SPACE is 0.2 s from the one before, but the bunch's own
    // gaps are as close: the time stays, with both kinds named.
    const std::vector<double> crosses{3, 6, 9, 12, 12.2, 12.6, 15, 18, 21, 24, 27};
    const RaceStreams streams = hand_made(crosses, {}, {}, 50, {4});
    const StreamCheck check = check_streams(streams);
    ASSERT_EQ(check.findings.size(), 1u) << described(check);
    EXPECT_EQ(check.findings[0].place, 5);
    EXPECT_EQ(check.findings[0].kind, SlipKind::MissingBib);
    EXPECT_EQ(check.findings[0].alternative, SlipKind::ExtraTime);
    const auto repaired = repaired_places(streams, check);
    EXPECT_EQ(times_kept(repaired), static_cast<int>(streams.times.size()));
}

TEST(StreamCheck, BibsClickedBeforeTheirTimesAreTheSignThatTipsIt) {
    // A missed SPACE (runner 4) and a double press (runner 7) where runners
    // came 1.1 s apart: the shifted pairs lag -0.1 s, barely off the 1 s lag
    // by size, but a bib clicked before its runner's time was taken.
    const std::vector<double> crosses{2, 4, 6, 7.1, 8.2, 9.3, 10.4, 12.4, 14.4, 16.4, 18.4};
    const RaceStreams streams = hand_made(crosses, {10.55}, {3}, 50);
    const StreamCheck check = check_streams(streams);
    ASSERT_EQ(check.findings.size(), 2u) << described(check);
    EXPECT_EQ(check.findings[0].place, 4);
    EXPECT_EQ(check.findings[0].kind, SlipKind::MissingTime);
    EXPECT_TRUE(check.findings[0].clicked_before_time);
    EXPECT_EQ(check.findings[1].place, 7);
    EXPECT_EQ(check.findings[1].kind, SlipKind::ExtraTime);
}

TEST(StreamCheck, AShortEvenlySpacedRaceFindsItsLagFromTheWholeLineUp) {
    // Seven runners 2 s apart, bibs 1 s after; the 4th SPACE missed. Half the
    // pairs as recorded lag 1 s, the other half -1 s: only the line-up as a
    // whole says which is the operator's.
    RaceStreams streams;
    streams.bibs_on_grid = 100;
    for (int k = 0; k < 7; ++k) {
        const std::int64_t cross = 2'000'000 * (k + 1);
        if (k != 3) {
            streams.times.push_back({reading_from_tenths(cross / 100'000), cross});
        }
        streams.bibs.push_back({k + 1, k + 1, cross + 1'000'000});
    }
    const StreamCheck check = check_streams(streams);
    ASSERT_EQ(check.findings.size(), 1u) << described(check);
    EXPECT_EQ(check.findings[0].place, 4);
    EXPECT_EQ(check.findings[0].kind, SlipKind::MissingTime);
    EXPECT_NEAR(check.typical_lag_s, 1.0, 0.01);
}

TEST(StreamCheck, EmptyAndOneSidedRaces) {
    EXPECT_TRUE(check_streams(RaceStreams{}).findings.empty());
    RaceStreams times_only;
    times_only.times = {{{1, 0}, 1'000'000}, {{1, 5}, 1'500'000}};
    times_only.bibs_on_grid = 5;
    const StreamCheck check = check_streams(times_only);
    ASSERT_EQ(check.findings.size(), 2u);
    EXPECT_EQ(check.findings[0].kind, SlipKind::MissingBib);
    EXPECT_EQ(lines_of(repaired_places(times_only, check)),
              (std::vector<std::string>{"0000     01 00.0", "0000     01 00.5"}));
}

}  // namespace
}  // namespace talvorn::timer
