// SPDX-License-Identifier: GPL-3.0-or-later
// The cross-country finish simulator that the stream check is judged on: its
// fields, its operator's hand, its slips, and its races written through the
// program's journal and read back as `--check` reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/finish_crossings.hpp"
#include "support/finish_operator.hpp"
#include "support/journalled_races.hpp"
#include "timer/archive/journal_streams.hpp"

namespace talvorn::testing {
namespace {

using Ending = JournalledRaces::Ending;
using Kind = OperatorAction::Kind;

bool same(const timer::RaceStreams& a, const timer::RaceStreams& b) {
    if (a.times.size() != b.times.size() || a.bibs.size() != b.bibs.size() ||
        a.bibs_on_grid != b.bibs_on_grid) {
        return false;
    }
    for (std::size_t k = 0; k < a.times.size(); ++k) {
        if (a.times[k].time != b.times[k].time || a.times[k].stamp_us != b.times[k].stamp_us) {
            return false;
        }
    }
    for (std::size_t k = 0; k < a.bibs.size(); ++k) {
        if (a.bibs[k].bib != b.bibs[k].bib || a.bibs[k].cell != b.bibs[k].cell ||
            a.bibs[k].stamp_us != b.bibs[k].stamp_us) {
            return false;
        }
    }
    return true;
}

std::string journal_text(const timer::KeptRace& kept) {
    std::string text;
    for (const std::string& line : kept.race->lines) {
        text += line + "\n";
    }
    return text;
}

struct Simulated {
    CrossingField field;
    OperatorRun run;
    WrittenRace written;
};

Simulated simulate(JournalledRaces& journal, unsigned seed, const std::vector<PlannedSlip>& slips,
                   const std::vector<PlannedCorrection>& corrections, Ending ending,
                   int finishers = 200) {
    std::mt19937 random(seed);
    Simulated s;
    s.field = cross_country_field(random, finishers);
    const std::int64_t start = journal.next_start_us();
    s.run = operate(s.field, random_operator(random), slips, corrections, start);
    s.written = journal.write(s.run, s.field.entries, start, ending);
    return s;
}

TEST(FinishSimulator, FieldsHaveADenseMiddleALongTailAndHalfTheirGapsWithinASecond) {
    std::mt19937 random(7);
    double share = 0;
    constexpr int kFields = 40;
    for (int k = 0; k < kFields; ++k) {
        const CrossingField field = cross_country_field(random);
        const auto& r = field.runners;
        ASSERT_GE(r.size(), 150u);
        ASSERT_LE(r.size(), 400u);
        EXPECT_GE(field.entries, static_cast<int>(r.size()));
        EXPECT_TRUE(std::is_sorted(r.begin(), r.end(), [](const Crossing& a, const Crossing& b) {
            return a.at_s < b.at_s;
        }));
        // The middle half takes far less time per runner than the last tenth.
        const std::size_t n = r.size();
        const double middle = (r[3 * n / 4].at_s - r[n / 4].at_s) / static_cast<double>(n / 2);
        const double tail =
            (r[n - 1].at_s - r[9 * n / 10].at_s) / static_cast<double>(n - 1 - 9 * n / 10);
        EXPECT_GT(tail, 2 * middle) << "field " << k;
        share += share_of_gaps_within(field, 1.0);
    }
    share /= kFields;
    EXPECT_GT(share, 0.45);
    EXPECT_LT(share, 0.6);
}

TEST(FinishSimulator, TheHandIsAQueueSoThePackRaisesTheLag) {
    JournalledRaces journal;
    const Simulated s = simulate(journal, 11, {}, {}, Ending::Exit, 400);
    const auto& bibs = s.written.streams.bibs;
    const auto& times = s.written.streams.times;
    ASSERT_EQ(bibs.size(), times.size());
    double highest_rise = 0;
    const auto [low, high] =
        std::minmax_element(s.written.bib_baseline_s.begin(), s.written.bib_baseline_s.end());
    EXPECT_GT(*high - *low, 1.0) << "the lag's baseline never wandered";
    for (std::size_t k = 0; k < bibs.size(); ++k) {
        const double lag = static_cast<double>(bibs[k].stamp_us - times[k].stamp_us) / 1e6;
        EXPECT_GE(lag, 0.3) << "click " << k;
        EXPECT_GE(s.written.bib_baseline_s[k], 1.0);
        EXPECT_LE(s.written.bib_baseline_s[k], 12.0);
        highest_rise = std::max(highest_rise, lag - s.written.bib_baseline_s[k]);
        if (k > 0) {
            // Never sooner than the service time (less its 10 % wobble) after the last click.
            EXPECT_GE(static_cast<double>(bibs[k].stamp_us - bibs[k - 1].stamp_us) / 1e6,
                      0.9 * s.run.service_s - 1e-6)
                << "click " << k;
        }
    }
    EXPECT_GT(highest_rise, 1.5) << "no pack ever kept the hand behind";
}

TEST(FinishSimulator, NeighbouringCellsTouchOnTheScreen) {
    struct Case {
        int a;
        int b;
        bool touch;
    };
    // Cells run down a grid column of 25 lines, then on to the next column.
    const Case cases[] = {
        {1, 2, true},     {2, 1, true},    {1, 26, true},   {2, 27, true},
        {25, 26, false},  {1, 3, false},   {1, 27, false},  {333, 334, false},
        {334, 335, true}, {1, 334, false}, {1, 335, false}, {0, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neighbouring_cells(c.a, c.b), c.touch) << c.a << " and " << c.b;
    }
}

TEST(FinishSimulator, ABackupTimerPressesTheSameCrossingsWithItsOwnHands) {
    std::mt19937 random(5);
    const CrossingField field = cross_country_field(random);
    const OperatorRun main = operate(field, random_operator(random), {}, {}, 1'000'000'000);
    const OperatorRun backup = operate(field, random_operator(random), {}, {}, 1'000'000'000);
    const auto runners_of = [](const OperatorRun& run, Kind kind) {
        std::vector<int> runners;
        for (const OperatorAction& a : run.actions) {
            if (a.kind == kind) {
                runners.push_back(a.runner);
            }
        }
        std::sort(runners.begin(), runners.end());
        return runners;
    };
    EXPECT_EQ(runners_of(main, Kind::Space), runners_of(backup, Kind::Space));
    EXPECT_EQ(runners_of(main, Kind::Click), runners_of(backup, Kind::Click));
    EXPECT_NE(main.actions[1].stamp_us, backup.actions[1].stamp_us);
}

TEST(FinishSimulator, EachSlipStandsAtThePlaceAFindingMustName) {
    struct Case {
        OperatorSlip slip;
        timer::SlipKind kind;
    };
    const Case cases[] = {
        {OperatorSlip::MissedSpace, timer::SlipKind::MissingTime},
        {OperatorSlip::DoubleSpace, timer::SlipKind::ExtraTime},
        {OperatorSlip::MissedClick, timer::SlipKind::MissingBib},
        {OperatorSlip::StrayClick, timer::SlipKind::ExtraBib},
        {OperatorSlip::WrongThenRight, timer::SlipKind::ExtraBib},
    };
    // A runner whose cell has a neighbour that never finishes, for the clicks that land there.
    std::mt19937 random(3);
    const CrossingField field = cross_country_field(random, 200);
    int first = 60;
    while (!has_free_neighbour(field, first)) {
        ++first;
    }
    const int kRunner = first;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.slip));
        JournalledRaces journal;
        const Simulated s = simulate(journal, 3, {{c.slip, kRunner}}, {}, Ending::Exit);
        ASSERT_EQ(s.field.runners[static_cast<std::size_t>(kRunner)].bib,
                  field.runners[static_cast<std::size_t>(kRunner)].bib);
        const WrittenRace& w = s.written;
        const SlipInRace at = slip_in_race({c.slip, kRunner}, w);
        EXPECT_EQ(at.kind, c.kind);
        const auto place = static_cast<std::size_t>(at.place - 1);
        const auto holds = [](const std::vector<int>& runners, int runner) {
            return std::count(runners.begin(), runners.end(), runner);
        };
        switch (c.slip) {
            case OperatorSlip::MissedSpace:
                EXPECT_EQ(w.bib_runner.at(place), kRunner);
                EXPECT_EQ(holds(w.time_runner, kRunner), 0);
                break;
            case OperatorSlip::DoubleSpace:
                EXPECT_EQ(w.time_runner.at(place), -1);
                EXPECT_EQ(w.time_runner.at(place - 1), kRunner);
                break;
            case OperatorSlip::MissedClick:
                EXPECT_EQ(w.time_runner.at(place), kRunner);
                EXPECT_EQ(holds(w.bib_runner, kRunner), 0);
                break;
            case OperatorSlip::StrayClick:
                EXPECT_EQ(w.bib_runner.at(place), -1);
                EXPECT_EQ(w.bib_runner.at(place - 1), kRunner);
                EXPECT_TRUE(neighbouring_cells(w.streams.bibs.at(place - 1).cell,
                                               w.streams.bibs.at(place).cell));
                break;
            case OperatorSlip::WrongThenRight: {
                EXPECT_EQ(w.bib_runner.at(place), -1);
                EXPECT_EQ(w.bib_runner.at(place + 1), kRunner);
                const auto& bibs = w.streams.bibs;
                EXPECT_LE(bibs.at(place + 1).stamp_us - bibs.at(place).stamp_us, 2'000'000);
                EXPECT_TRUE(neighbouring_cells(bibs.at(place + 1).cell, bibs.at(place).cell));
                break;
            }
        }
        // Every other runner is recorded once in each stream.
        for (int r = 0; r < static_cast<int>(s.field.runners.size()); ++r) {
            if (r != kRunner) {
                EXPECT_EQ(holds(w.time_runner, r), 1) << "runner " << r;
                EXPECT_EQ(holds(w.bib_runner, r), 1) << "runner " << r;
            }
        }
    }
}

TEST(FinishSimulator, CorrectionsOnTheSpotLeaveASoundRaceAndTheirLinesInTheJournal) {
    struct Case {
        OnTheSpot kind;
        const char* line;  // the journal line the correction writes
    };
    const Case cases[] = {
        {OnTheSpot::WrongReplaced, " REPLACE "},
        {OnTheSpot::WrongDeleted, " DELETE-BIB "},
        {OnTheSpot::DoubleSpaceDeleted, " DELETE-TIME "},
        {OnTheSpot::UnknownRunner, " UNKNOWN "},
        {OnTheSpot::DeleteUndone, " UNDO "},
    };
    std::mt19937 random(9);
    const CrossingField field = cross_country_field(random, 200);
    int first = 40;
    while (!has_free_neighbour(field, first)) {
        ++first;
    }
    const int kRunner = first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        JournalledRaces journal;
        const Simulated s = simulate(journal, 9, {}, {{c.kind, kRunner}}, Ending::Exit);
        const WrittenRace& w = s.written;
        const int n = static_cast<int>(s.field.runners.size());
        ASSERT_EQ(static_cast<int>(w.time_runner.size()), n);
        ASSERT_EQ(static_cast<int>(w.bib_runner.size()), n);
        for (int r = 0; r < n; ++r) {
            EXPECT_EQ(w.time_runner[static_cast<std::size_t>(r)], r);
            EXPECT_EQ(w.bib_runner[static_cast<std::size_t>(r)], r);
        }
        const auto kept = journal.read_back();
        ASSERT_EQ(kept.size(), 1u);
        ASSERT_TRUE(kept[0].race.has_value());
        EXPECT_NE(journal_text(kept[0]).find(c.line), std::string::npos);
        // What the writer says the race holds is what --check reads from it.
        const auto streams = timer::streams_of_race(*kept[0].race);
        ASSERT_TRUE(streams.has_value());
        EXPECT_TRUE(same(*streams, w.streams));
    }
}

TEST(FinishSimulator, RacesReadBackThroughTheCheckPathAsTheyWereWritten) {
    JournalledRaces journal;
    const Simulated first =
        simulate(journal, 21, {{OperatorSlip::DoubleSpace, 30}, {OperatorSlip::MissedClick, 90}},
                 {{OnTheSpot::WrongReplaced, 50}, {OnTheSpot::DeleteUndone, 70}}, Ending::Restart);
    const Simulated second = simulate(journal, 22, {{OperatorSlip::StrayClick, 20}},
                                      {{OnTheSpot::DoubleSpaceDeleted, 60}}, Ending::Unfinished);
    const auto kept = journal.read_back();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FALSE(kept[0].unfinished());
    EXPECT_TRUE(kept[1].unfinished());
    ASSERT_TRUE(kept[0].race && kept[1].race);
    const std::string text = journal_text(kept[0]);
    for (const char* line : {" ARRIVAL", " TIME ", " BIB ", " PICK ", " REPLACE ", " DELETE-BIB ",
                             " UNDO ", " START AT ", " STOP AT "}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(text.ends_with(" RESTART\n"));
    // The race Restart ended reads back from its own part of the journal.
    const Simulated* written[] = {&first, &second};
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto streams = timer::streams_of_race(*kept[k].race);
        ASSERT_TRUE(streams.has_value()) << "race " << k;
        EXPECT_TRUE(same(*streams, written[k]->written.streams)) << "race " << k;
    }
}

}  // namespace
}  // namespace talvorn::testing
