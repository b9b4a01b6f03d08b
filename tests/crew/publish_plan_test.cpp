// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/publish_plan.hpp"

#include <gtest/gtest.h>

namespace talvorn::crew {
namespace {

// A journal of `count` lines whose lines name its race, so two races differ
// from their second line on, as the boot line makes real ones differ. Its
// line L is known from its path alone, as a file's would be.
std::string line_of(const std::string& race, std::uint64_t line) {
    return line == 1 ? "TALVORN RACE JOURNAL 2" : race + " line " + std::to_string(line);
}

ShelfJournal journal(long long number, const std::string& race, std::size_t count,
                     bool unfinished = false) {
    ShelfJournal out{number, unfinished, race, count, {}, line_of(race, count)};
    for (std::size_t i = 1; i <= std::min(count, kRaceSignatureLines); ++i) {
        out.first_lines.push_back(line_of(race, i));
    }
    return out;
}

StreamTip tip_of(const ShelfJournal& sent, std::uint64_t race, std::uint64_t line) {
    StreamTip tip{{race, line}, line_of(sent.path, line), {}};
    for (std::uint64_t i = 1; i <= std::min<std::uint64_t>(line, kRaceSignatureLines); ++i) {
        tip.first_lines.push_back(line_of(sent.path, i));
    }
    return tip;
}

std::vector<PublishStep> plan_publishing(const std::vector<ShelfJournal>& journals,
                                         const std::optional<StreamTip>& tip,
                                         long long scope_floor) {
    return crew::plan_publishing(journals, tip, scope_floor,
                                 [&](std::size_t index, std::uint64_t line) {
                                     const ShelfJournal& j = journals[index];
                                     return line >= 1 && line <= j.line_count
                                                ? std::optional<std::string>(line_of(j.path, line))
                                                : std::nullopt;
                                 });
}

struct Expected {
    std::size_t journal;
    std::uint64_t race;
    std::uint64_t first_line;
};

void expect_steps(const std::vector<PublishStep>& steps, const std::vector<Expected>& expected) {
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].journal, expected[i].journal);
        EXPECT_EQ(steps[i].race, expected[i].race);
        EXPECT_EQ(steps[i].first_line, expected[i].first_line);
    }
}

TEST(PublishPlan, AnEmptyStreamGetsTheRacesOfThisRunUnderTheirOwnNumbers) {
    const std::vector<ShelfJournal> journals = {journal(4, "old", 9), journal(5, "a", 7),
                                                journal(6, "b", 3, true)};
    const auto steps = plan_publishing(journals, std::nullopt, 5);
    expect_steps(steps, {{1, 5, 1}, {2, 6, 1}});
    EXPECT_EQ(lines_to_send(journals, steps), 10u);
}

TEST(PublishPlan, AfterACutTheRaceGoesOnFromTheLineAfterTheStreamsLast) {
    const std::vector<ShelfJournal> journals = {journal(3, "a", 40, true)};
    const auto steps = plan_publishing(journals, tip_of(journals[0], 3, 25), 3);
    expect_steps(steps, {{0, 3, 26}});
    EXPECT_EQ(lines_to_send(journals, steps), 15u);
}

TEST(PublishPlan, AStreamInStepHasNothingToSend) {
    const std::vector<ShelfJournal> journals = {journal(3, "a", 40, true)};
    EXPECT_TRUE(plan_publishing(journals, tip_of(journals[0], 3, 40), 3).empty());
}

TEST(PublishPlan, RacesThatEndedOfflineFollowTheStreamsLastUnderRisingNumbers) {
    // Race "a" went out as race 7 up to line 10, then the station was offline
    // while it ended and the next two races ran; the program even started anew.
    const std::vector<ShelfJournal> journals = {journal(2, "a", 30), journal(3, "b", 12),
                                                journal(4, "c", 5, true)};
    const auto steps = plan_publishing(journals, tip_of(journals[0], 7, 10), 4);
    expect_steps(steps, {{0, 7, 11}, {1, 8, 1}, {2, 9, 1}});
}

TEST(PublishPlan, ARaceTakenUpAfterACrashGoesOnUnderItsNumber) {
    // The crashed run's journal is archived whole; the new unfinished one
    // holds its lines and more. Only the newer is sent, under the old number.
    ShelfJournal taken_up = journal(6, "a", 20, true);
    const std::vector<ShelfJournal> journals = {journal(5, "a", 14), taken_up};
    const auto steps = plan_publishing(journals, tip_of(journals[0], 5, 12), 5);
    expect_steps(steps, {{1, 5, 13}});
}

TEST(PublishPlan, AServerThatLostEverythingGetsTheRaceAgainOnce) {
    const std::vector<ShelfJournal> journals = {journal(5, "a", 14), journal(6, "a", 20, true)};
    expect_steps(plan_publishing(journals, std::nullopt, 5), {{1, 6, 1}});
}

TEST(PublishPlan, AJournalThatDiffersAtTheStreamsLastLineIsANewRace) {
    const std::vector<ShelfJournal> journals = {journal(3, "a", 20, true)};
    StreamTip tip = tip_of(journals[0], 3, 12);
    tip.last_line = "a line that the journal does not hold";
    expect_steps(plan_publishing(journals, tip, 3), {{0, 4, 1}});
    // A journal shorter than the stream's race is a new race as well.
    expect_steps(plan_publishing(journals, tip_of(journal(3, "a", 30), 3, 25), 3), {{0, 4, 1}});
}

TEST(PublishPlan, RaceNumbersNeverGoBackEvenWhenTheArchiveStartsAgain) {
    // The archive folder was removed: numbering starts at 1 again, below the
    // stream's races of earlier runs.
    const std::vector<ShelfJournal> journals = {journal(1, "new", 8, true)};
    const ShelfJournal earlier = journal(40, "old", 5);
    expect_steps(plan_publishing(journals, tip_of(earlier, 40, 5), 1), {{0, 41, 1}});
}

TEST(PublishPlan, EmptyJournalsAreSkipped) {
    const std::vector<ShelfJournal> journals = {journal(2, "a", 0), journal(3, "b", 4, true)};
    expect_steps(plan_publishing(journals, std::nullopt, 1), {{1, 3, 1}});
}

}  // namespace
}  // namespace talvorn::crew
