// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_check_edits.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace talvorn::results {
namespace {

timer::Finding finding(timer::SlipKind kind, int step, int place) {
    timer::Finding f;
    f.kind = kind;
    f.step = step;
    f.place = place;
    return f;
}

// Eight steps where the check parted the streams at step 2 (a bib alone) and
// rejoined them at step 5 (a time alone), its findings told in place order:
// here the later step first.
timer::StreamCheck parted_and_rejoined() {
    timer::StreamCheck check;
    check.steps = {{0, 0}, {1, 1}, {-1, 2}, {2, 3}, {3, 4}, {4, -1}, {5, 5}, {6, 6}};
    check.findings = {finding(timer::SlipKind::MissingBib, 5, 3),
                      finding(timer::SlipKind::MissingTime, 2, 4)};
    return check;
}

bool no_time_doubtful(int) {
    return false;
}

TEST(MergeCheckEdits, FindingsOutOfStepOrderAreRejoinedAlongTheSteps) {
    CheckEdits edits;
    start_check_edits(edits, parted_and_rejoined());
    rejoin_cancelling_edits(edits, no_time_doubtful);
    const std::vector<std::pair<int, int>> paired = {{0, 0}, {1, 1}, {2, 2}, {3, 3},
                                                     {4, 4}, {5, 5}, {6, 6}};
    ASSERT_EQ(edits.check.steps.size(), paired.size());
    for (std::size_t k = 0; k < paired.size(); ++k) {
        EXPECT_EQ(edits.check.steps[k].time, paired[k].first) << k;
        EXPECT_EQ(edits.check.steps[k].bib, paired[k].second) << k;
    }
    EXPECT_TRUE(edits.check.findings.empty());
    ASSERT_EQ(edits.rejoined.size(), 1u);
    EXPECT_EQ(edits.rejoined[0], std::make_pair(2, 4));
}

TEST(MergeCheckEdits, AnEditAtADoubtfulPressStands) {
    CheckEdits edits;
    start_check_edits(edits, parted_and_rejoined());
    rejoin_cancelling_edits(edits, [](int time) { return time == 4; });
    EXPECT_EQ(edits.check.steps.size(), 8u);
    EXPECT_EQ(edits.check.findings.size(), 2u);
    EXPECT_TRUE(edits.rejoined.empty());
}

// The merge checks again after taking doubtful presses in: what it kept of
// the first check is in that check's steps' numbers, which the second does
// not have.
TEST(MergeCheckEdits, ASecondCheckKeepsNothingOfTheFirstChecksEdits) {
    CheckEdits edits;
    start_check_edits(edits, parted_and_rejoined());
    rejoin_cancelling_edits(edits, no_time_doubtful);
    edits.both_timers_kept.insert(6);
    edits.lone_bibs_kept.insert(5);
    timer::StreamCheck second;
    second.steps = {{0, 0}, {1, 1}, {2, 2}};
    start_check_edits(edits, second);
    rejoin_cancelling_edits(edits, no_time_doubtful);
    EXPECT_TRUE(edits.both_timers_kept.empty());
    EXPECT_TRUE(edits.lone_bibs_kept.empty());
    for (const auto& [first, last] : edits.rejoined) {
        EXPECT_LE(first, last);
        EXPECT_LT(last, static_cast<int>(edits.check.steps.size()));
    }
    EXPECT_TRUE(edits.rejoined.empty());
}

}  // namespace
}  // namespace talvorn::results
