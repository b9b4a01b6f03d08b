// SPDX-License-Identifier: GPL-3.0-or-later
// The time merge alone: two timers' presses for the same runners, each
// with its own hand, on clocks 1000 s apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "results/crew_merge.hpp"
#include "results/merge_inputs.hpp"
#include "results/merge_times.hpp"
#include "support/case_names.hpp"
#include "support/station_journal.hpp"

namespace talvorn::results {
namespace {

constexpr std::int64_t kPrimaryStartUs = 50'000'000;
constexpr std::int64_t kBackupClockUs = 1'000'000'000;  // the backup's clock runs this far ahead
constexpr int kPackFirst = 30;                          // the runners of interest begin here

// One timer's hand: its slips by runner (0-based), and, per runner it
// presses twice, the gap to the second press.
struct Hand {
    double reaction_s = 0.16;
    double wander_s = 0.005;  // the reaction's steps either way (five at most)
    std::vector<int> missed;
    std::vector<std::pair<int, double>> doubled;
    std::vector<std::pair<int, double>> later;  // runners pressed this much later than usual
};

struct Finish {
    std::vector<double> pack;  // the runners of interest, seconds after the first of them
    Hand primary;
    Hand backup{0.22, 0.005, {}, {}, {}};
};

// A press and what it was, e.g. "p31" (the primary's for runner 31) or "b31d"
// (the backup's second press for runner 31).
struct Press {
    std::int64_t stamp_us;
    std::string label;
};

bool contains(const std::vector<int>& list, int k) {
    return std::find(list.begin(), list.end(), k) != list.end();
}

double extra(const std::vector<std::pair<int, double>>& list, int k) {
    for (const auto& [runner, seconds] : list) {
        if (runner == k) {
            return seconds;
        }
    }
    return 0;
}

// Thirty runners 1.5 to 3 s apart, the pack, thirty more; each hand's
// reaction wanders by a few hundredths, differently for each hand.
std::vector<double> crossings(const Finish& f) {
    std::vector<double> at;
    double t = 5;
    for (int k = 0; k < kPackFirst; ++k) {
        t += 1.5 + 0.05 * ((k * 7) % 31);
        at.push_back(t);
    }
    const double pack_start = t + 2;
    for (double p : f.pack) {
        at.push_back(pack_start + p);
    }
    t = at.back();
    for (int k = 0; k < 30; ++k) {
        t += 1.5 + 0.05 * ((k * 11) % 31);
        at.push_back(t);
    }
    return at;
}

std::vector<Press> presses_of(const Hand& hand, const std::vector<double>& at, char name,
                              int wander, std::int64_t clock_us) {
    std::vector<Press> out;
    double last = -1;  // the finger presses again no sooner than 0.05 s after
    for (int k = 0; k < static_cast<int>(at.size()); ++k) {
        const double press = std::max(
            last + 0.05, at[static_cast<std::size_t>(k)] + hand.reaction_s +
                             hand.wander_s * ((k * wander) % 11 - 5) + extra(hand.later, k));
        const std::string label = name + std::to_string(k);
        if (!contains(hand.missed, k)) {
            out.push_back({clock_us + static_cast<std::int64_t>(press * 1e6), label});
            last = press;
        }
        if (const double gap = extra(hand.doubled, k); gap > 0) {
            last = press + gap;
            out.push_back({clock_us + static_cast<std::int64_t>(last * 1e6), label + "d"});
        }
    }
    return out;
}

std::vector<timer::StreamTime> stream_of(const std::vector<Press>& presses, std::int64_t start) {
    std::vector<timer::StreamTime> out;
    for (const Press& p : presses) {
        out.push_back(
            {timer::reading_from_tenths((p.stamp_us - start) / timer::kMicrosecondsPerTenth),
             p.stamp_us});
    }
    return out;
}

// The merged times of the pack and a runner either side, each as the
// presses it holds ("p30+b30"), "?" after a doubtful one.
std::vector<std::string> merged_pack(const Finish& f, bool keep_doubtful) {
    const std::vector<double> at = crossings(f);
    const auto primary = presses_of(f.primary, at, 'p', 37, kPrimaryStartUs);
    const auto backup = presses_of(f.backup, at, 'b', 53, kPrimaryStartUs + kBackupClockUs);
    TimeMergeRules rules;
    rules.keep_doubtful = keep_doubtful;
    const auto p_stream = stream_of(primary, kPrimaryStartUs);
    const auto b_stream = stream_of(backup, kPrimaryStartUs + kBackupClockUs);
    const TimeMerge merge = merge_times(p_stream, &b_stream, kBackupClockUs, rules);
    auto runner = [](const std::string& label) { return std::stoi(label.substr(1)); };
    const int last = kPackFirst + static_cast<int>(f.pack.size());
    std::vector<std::string> out;
    for (const MergedTime& t : merge.times) {
        std::string label;
        if (t.primary >= 0) {
            label = primary[static_cast<std::size_t>(t.primary)].label;
        }
        if (t.backup >= 0) {
            label += (label.empty() ? "" : "+") + backup[static_cast<std::size_t>(t.backup)].label;
        }
        const int r = runner(label);
        if (r >= kPackFirst - 1 && r <= last) {
            out.push_back(label + (t.doubtful ? "?" : ""));
        }
    }
    return out;
}

struct PressCase {
    const char* name;
    Finish finish;
    std::vector<std::string> kept;   // doubtful presses kept for the bibs
    std::vector<std::string> alone;  // without bibs, each by its odds
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class LonePresses : public ::testing::TestWithParam<PressCase> {};

TEST_P(LonePresses, EachRunnerKeepsItsOwnPress) {
    const PressCase& c = GetParam();
    EXPECT_EQ(merged_pack(c.finish, true), c.kept);
    EXPECT_EQ(merged_pack(c.finish, false), c.alone);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, LonePresses,
    ::testing::Values(
        PressCase{"a_pack_pressed_alike",
                  {{0, 0.6, 1.2}, {}, {}},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"}},
        // A key struck twice 0.12 s after its press, the next runner 0.17 s
        // after the first (pressed 0.05 s after the double), the backup's
        // press for it nearer the double: the double is the press alone.
        PressCase{"double_before_the_next_runner",
                  {{0, 0.17, 2},
                   {0.16, 0.005, {}, {{30, 0.12}}, {}},
                   {0.22, 0.005, {}, {}, {{31, -0.04}}}},
                  {"p29+b29", "p30+b30", "p30d?", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"}},
        // A key struck twice 0.12 s after its press, the next runner 0.55 s
        // after the first, and the backup's press for it early, a little
        // nearer the double than its own: the press alone is the one a
        // double press's gap after its press before, not the next runner's.
        PressCase{"double_the_backup_lines_up_with",
                  {{0, 0.55, 2},
                   {0.16, 0.012, {}, {{30, 0.12}}, {}},
                   {0.22, 0.012, {}, {}, {{31, -0.21}}}},
                  {"p29+b29", "p30+b30", "p30d?", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"}},
        // Among sprints 0.12 s apart, a runner the primary missed and the
        // backup pressed for twice, 0.12 s apart: the stamps cannot tell a
        // double from a sprint, and the second press is the one in doubt.
        PressCase{"double_the_primary_missed_among_sprints",
                  {{0, 0.12, 2, 2.12, 4, 4.12, 6, 6.12, 8},
                   {0.16, 0.005, {38}, {}, {}},
                   {0.22, 0.005, {}, {{38, 0.12}}, {}}},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33", "p34+b34", "p35+b35",
                   "p36+b36", "p37+b37", "b38", "b38d?", "p39+b39"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33", "p34+b34", "p35+b35",
                   "p36+b36", "p37+b37", "b38", "p39+b39"}},
        // The same, the runner 0.1 s behind the one before: its press may be
        // a double of that runner's, and its second press a double of its
        // own: both are in doubt, none kept as sure. Without bibs one stays
        // (the second doubles only as far as the first is a runner), so the
        // runner keeps a time, if 0.12 s late.
        PressCase{"double_after_a_press_in_doubt",
                  {{0, 0.12, 2, 2.12, 4, 4.12, 6, 6.12, 8, 8.1},
                   {0.16, 0.005, {39}, {}, {}},
                   {0.22, 0.005, {}, {{39, 0.12}}, {}}},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33", "p34+b34", "p35+b35",
                   "p36+b36", "p37+b37", "p38+b38", "b39?", "b39d?", "p40+b40"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33", "p34+b34", "p35+b35",
                   "p36+b36", "p37+b37", "p38+b38", "b39d", "p40+b40"}},
        // The backup's press for a runner the primary pressed twice 0.08 s
        // apart comes 0.3 s late, nearer the second press: in doubt, a runner
        // the backup missed a little likelier. Should it be the double, the
        // first press takes the backup's; the two are then far apart, but
        // that doubt is the double's, not a crossed miss's.
        PressCase{"double_the_late_backup_lines_up_with",
                  {{0, 0.3, 0.6, 0.9, 1.2, 3, 5},
                   {0.16, 0.014, {}, {{35, 0.08}}, {}},
                   {0.22, 0.014, {}, {}, {{35, 0.30}}}},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33", "p34+b34", "p35+b35",
                   "p35d?", "p36+b36", "p37+b37"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33", "p34+b34", "p35+b35",
                   "p35d", "p36+b36", "p37+b37"}},
        // A sprint 0.15 s apart, the primary missing the first runner; its
        // press for the second lies nearer the backup's for the second. The
        // backup's first press is the one in doubt, so the first runner
        // keeps its time should the bibs show it, and without bibs too (a
        // double's second press would be the one the primary's fits less).
        PressCase{"sprint_primary_missed_the_first",
                  {{0, 0.15, 2}, {0.16, 0.005, {30}, {}, {}}, {}},
                  {"p29+b29", "b30?", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "b30", "p31+b31", "p32+b32", "p33+b33"}},
        // The next runner 0.06 s behind a key struck twice: the finger,
        // busy with the double, presses for it 0.05 s after the double, well
        // after the backup's press for it. Held back, it is still that
        // runner's, and the double is the press alone.
        PressCase{"runner_held_back_by_a_double",
                  {{0, 0.06, 2}, {0.16, 0.005, {}, {{30, 0.2}}, {}}, {}},
                  {"p29+b29", "p30+b30", "p30d?", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"}},
        // Each timer missed one of two runners 0.38 s apart, hands wandering
        // by up to 0.06 s: the two presses left are further apart than these
        // hands usually are, so the second runner's time is the backup's
        // press should the bibs show one. Without bibs the pair stands: in
        // a race that never showed runners that close, one runner is still
        // likelier.
        PressCase{"crossed_miss",
                  {{0, 0.38, 2}, {0.16, 0.012, {30}, {}, {}}, {0.22, 0.012, {31}, {}, {}}},
                  {"p29+b29", "b30?", "p31+b30", "p32+b32", "p33+b33"},
                  {"p29+b29", "p31+b30", "p32+b32", "p33+b33"}},
        // Held back 0.3 s by a double, the press is further from the
        // backup's than these hands ever are, yet one runner's: no crossed
        // miss is in doubt.
        PressCase{"held_back_pair_is_one_runner",
                  {{0, 0.03, 2}, {0.16, 0.005, {}, {{30, 0.25}}, {}}, {}},
                  {"p29+b29", "p30+b30", "p30d?", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"}},
        // A press held back by the finger may be later than the other
        // timer's press for its runner, but not by more than a double's gap
        // could keep the finger busy: the primary's press 1.5 s before it is
        // another runner's.
        PressCase{"held_back_only_so_far",
                  {{0, 1.5, 1.53, 3}, {0.16, 0.005, {31}, {}, {}}, {0.22, 0.005, {30}, {}, {}}},
                  {"p29+b29", "p30", "b31", "p32+b32", "p33+b33", "p34+b34"},
                  {"p29+b29", "p30", "b31", "p32+b32", "p33+b33", "p34+b34"}},
        PressCase{"held_back_only_so_far_on_the_primary",
                  {{0, 1.5, 1.53, 3}, {0.16, 0.005, {30}, {}, {}}, {0.22, 0.005, {31}, {}, {}}},
                  {"p29+b29", "b30", "p31", "p32+b32", "p33+b33", "p34+b34"},
                  {"p29+b29", "b30", "p31", "p32+b32", "p33+b33", "p34+b34"}}),
    testing::CaseName());

// The two timers' journals, merged without bibs: what the conflicts say of
// the pack.
std::vector<std::string> pack_conflicts(const Finish& f) {
    const std::vector<double> at = crossings(f);
    testing::StationJournalWriter primary({0, 0});
    testing::StationJournalWriter backup({kBackupClockUs, 0});
    primary.start_clock(kPrimaryStartUs);
    backup.start_clock(kPrimaryStartUs + 200'000);
    for (const Press& p : presses_of(f.primary, at, 'p', 37, kPrimaryStartUs)) {
        primary.press(p.stamp_us);
    }
    for (const Press& p : presses_of(f.backup, at, 'b', 53, kPrimaryStartUs)) {
        backup.press(p.stamp_us);
    }
    std::vector<Station> stations;
    for (const auto& [name, text] :
         {std::pair{"finish", primary.text()}, {"backup", backup.text()}}) {
        auto read = station_from_journal({name, StationRole::Times, name}, text);
        EXPECT_TRUE(std::holds_alternative<Station>(read));
        stations.push_back(std::get<Station>(std::move(read)));
    }
    const auto merged = merge_stations(stations, std::string("finish"));
    EXPECT_TRUE(std::holds_alternative<MergedRace>(merged));
    std::vector<std::string> lines;
    for (const Conflict& c : std::get<MergedRace>(merged).conflicts) {
        lines.push_back("place " + std::to_string(c.place) + ": " + c.recorded + " | " + c.took +
                        " | " + c.why);
    }
    return lines;
}

TEST(LonePresses, APairThatMayBeTwoRunnersIsTold) {
    const auto lines =
        pack_conflicts({{0, 0.38, 2}, {0.16, 0.012, {30}, {}, {}}, {0.22, 0.012, {31}, {}, {}}});
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0],
              "place 31: finish 01:14.5; backup 01:14.2 on finish's clock | 01:14.5, finish's | "
              "the presses are 0.34 s apart: one runner, or two that close and each timer "
              "missed one");
}

}  // namespace
}  // namespace talvorn::results
