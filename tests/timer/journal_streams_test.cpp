// SPDX-License-Identifier: GPL-3.0-or-later
// A race's journal turned back into its two streams: every entry with the
// stamp of its own key or click, corrections applied as the operator made them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/journal_writer.hpp"
#include "support/paths.hpp"
#include "support/race_log.hpp"
#include "support/slip_simulator.hpp"
#include "timer/archive/journal_streams.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/journal/journal_reading.hpp"

namespace talvorn::timer {
namespace {

using testing::JournalWriter;

// Reads the finishes of a recorded race from a fixture under the source directory. Both simulated
// tests start from this log, so the places and counts they expect depend on that file.
std::vector<testing::LoggedFinish> strath() {
    return testing::read_race_log(testing::source_dir() /
                                  "tests/fixtures/races/strath-blebo-2025.tsv");
}

// Replays journal text into a race, then splits the race into its time and bib streams. EXPECT
// does not end the test, so a failed step yields empty streams instead of reading an empty
// optional; callers check the sizes before they index.
RaceStreams streams_of_text(const std::string& text) {
    const auto race = replay_journal(text);
    EXPECT_TRUE(race.has_value());
    const auto streams = race ? streams_of_race(*race) : std::nullopt;
    EXPECT_TRUE(streams.has_value());
    return streams.value_or(RaceStreams{});
}

TEST(JournalStreams, EveryEntryKeepsTheStampOfItsOwnKeyOrClick) {
    // The empty last argument means no slips, so every time has its bib and one index can walk
    // both streams below.
    const auto sim = testing::simulate_race(strath(), {3.0, 0.3, 3}, {});
    JournalWriter writer;
    writer.race(sim.streams);
    const RaceStreams streams = streams_of_text(writer.text());
    ASSERT_EQ(streams.times.size(), sim.streams.times.size());
    ASSERT_EQ(streams.bibs.size(), sim.streams.bibs.size());
    for (std::size_t k = 0; k < streams.times.size(); ++k) {
        EXPECT_EQ(streams.times[k].stamp_us, sim.streams.times[k].stamp_us) << k;
        EXPECT_EQ(streams.times[k].time, sim.streams.times[k].time) << k;
        EXPECT_EQ(streams.bibs[k].stamp_us, sim.streams.bibs[k].stamp_us) << k;
        EXPECT_EQ(streams.bibs[k].bib, sim.streams.bibs[k].bib) << k;
    }
    // The simulated race has 300 bibs, and each one entered leaves the grid: 87 finishers leave
    // 213.
    EXPECT_EQ(streams.bibs_on_grid, 300 - static_cast<int>(streams.bibs.size()));
    EXPECT_TRUE(check_streams(streams).findings.empty());
}

TEST(JournalStreams, CorrectionsAreTheRaceAsItStandsAtTheEnd) {
    const auto log = strath();
    const auto sim = testing::simulate_race(log, {3.0, 0.3, 3}, {{testing::Slip::DoubleSpace, 30}});
    // Corrections begin after the last bib's stamp plus a minute, so their stamps cannot be mixed
    // up with the race's own clicks.
    const std::int64_t late = sim.streams.bibs.back().stamp_us + 60'000'000;
    struct Case {
        const char* what;
        std::vector<ChangeValue> corrections;  // a second apart after the race
        std::vector<std::string> findings;     // the lines' beginnings
    };
    // The slip puts an extra time at place 32. Once it is deleted, 87 times face 87 bibs, so an
    // added unknown runner lacks a time at place 88. Undo takes back the correction just before it
    // and leaves earlier ones in force. Replacing a bib keeps the counts equal and so gives no
    // finding.
    const Case kCases[] = {
        {"the double press left in", {}, {"place 32: extra time"}},
        {"the double press deleted", {DeleteTime{32}}, {}},
        {"deleted, undone, deleted again", {DeleteTime{32}, Undo{}, DeleteTime{32}}, {}},
        {"deleted, and a bib replaced (the replaced bib keeps its click's stamp)",
         {DeleteTime{32}, ReplaceBib{10, 299}},
         {}},
        {"deleted, and a good bib deleted too",
         {DeleteTime{32}, DeleteBib{50}},
         {"place 50: missing bib"}},
        {"deleted, a good bib deleted and the deletion undone",
         {DeleteTime{32}, DeleteBib{50}, Undo{}},
         {}},
        {"an unknown runner added after the race",
         {DeleteTime{32}, AddUnknown{1}},
         {"place 88: missing time"}},
        {"the unknown runner undone", {DeleteTime{32}, AddUnknown{1}, Undo{}}, {}},
    };
    for (const Case& c : kCases) {
        JournalWriter writer;
        writer.race(sim.streams);
        std::int64_t stamp = late;
        for (const ChangeValue& value : c.corrections) {
            // The stamp grows before it is used: the first correction is at late plus one second,
            // the second at late plus two.
            writer.at(stamp += 1'000'000, value);
        }
        const RaceStreams streams = streams_of_text(writer.text());
        // Slot 10's bib, replaced or not, keeps the stamp of the click that filled it.
        ASSERT_GE(streams.bibs.size(), 10u) << c.what;
        EXPECT_EQ(streams.bibs[9].stamp_us, sim.streams.bibs[9].stamp_us) << c.what;
        const StreamCheck check = check_streams(streams);
        std::vector<std::string> lines;
        for (const Finding& f : check.findings) {
            lines.push_back(finding_line(f, check));
        }
        // Equal sizes are required before the loop indexes both lists. The message prints the
        // first finding only if there is one, since lines[0] on an empty list is undefined.
        ASSERT_EQ(lines.size(), c.findings.size()) << c.what << "\n"
                                                   << (lines.empty() ? "" : lines[0]);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the line begins with the expected words.
            EXPECT_EQ(lines[k].rfind(c.findings[k], 0), 0u) << c.what << ": " << lines[k];
        }
    }
}

TEST(JournalStreams, ARaceEndedWithRestartHasTheStreamsItHadAtTheRestart) {
    const auto sim = testing::simulate_race(strath(), {3.0, 0.3, 3}, {});
    const std::int64_t late = sim.streams.bibs.back().stamp_us + 10'000'000;
    struct Case {
        const char* what;
        std::vector<ChangeValue> after_race;  // a second apart
        std::size_t times;                    // the streams' lengths at the end
        std::size_t bibs;
    };
    const std::size_t n = sim.streams.times.size();
    const std::size_t m = sim.streams.bibs.size();
    const Case kCases[] = {
        {"ended normally", {}, n, m},
        {"ended with Restart", {Restart{}}, n, m},
        {"a time deleted, then Restart", {DeleteTime{5}, Restart{}}, n - 1, m},
        // Nothing after the Restart belongs to the race (the set-up screen
        // comes next), not even a change the journal somehow holds.
        {"Restart, then a stray change", {Restart{}, DeleteBib{3}}, n, m},
    };
    for (const Case& c : kCases) {
        JournalWriter writer;
        writer.race(sim.streams);
        std::int64_t stamp = late;
        for (const ChangeValue& value : c.after_race) {
            writer.at(stamp += 1'000'000, value);
        }
        const auto race = replay_journal(writer.text());
        ASSERT_TRUE(race) << c.what;
        const auto streams = streams_of_race(*race);
        ASSERT_TRUE(streams) << c.what;
        EXPECT_EQ(streams->times.size(), c.times) << c.what;
        EXPECT_EQ(streams->bibs.size(), c.bibs) << c.what;
    }
}

TEST(JournalStreams, AClickAfterACorrectionCountsTheHandFromTheCorrection) {
    JournalWriter writer;
    const std::int64_t t0 = JournalWriter::kStartUs;
    writer.at(t0 + 5'000'000, RecordTime{});
    writer.at(t0 + 6'000'000, RecordTime{});
    writer.at(t0 + 8'000'000, AssignBib{1});
    writer.at(t0 + 8'500'000, DeleteTime{2});  // the hand busy with a delete
    writer.at(t0 + 9'000'000, AssignBib{2});
    const RaceStreams streams = streams_of_text(writer.text());
    ASSERT_EQ(streams.bibs.size(), 2u);
    EXPECT_EQ(streams.bibs[0].previous_action_us, 0);
    EXPECT_EQ(streams.bibs[1].previous_action_us, t0 + 8'500'000);
}

TEST(JournalStreams, StreamsThatDoNotAddUpToTheTableAreRefused) {
    JournalWriter writer;
    writer.at(JournalWriter::kStartUs + 5'000'000, RecordTime{});
    auto race = replay_journal(writer.text());
    ASSERT_TRUE(race);
    // The same race is accepted before it is altered, so the refusal below is due to the lost line
    // alone.
    EXPECT_TRUE(streams_of_race(*race));
    race->lines.pop_back();  // the TIME line lost: the table holds a time the lines do not
    EXPECT_FALSE(streams_of_race(*race));
}

}  // namespace
}  // namespace talvorn::timer
