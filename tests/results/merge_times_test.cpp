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

#include "results/merge_times.hpp"
#include "support/case_names.hpp"

namespace talvorn::results {
namespace {

constexpr std::int64_t kPrimaryStartUs = 50'000'000;
constexpr std::int64_t kBackupClockUs = 1'000'000'000;  // the backup's clock runs this far ahead
constexpr int kPackFirst = 30;                          // the runners of interest begin here

// One timer's hand: its slips by runner (0-based), and, per runner it
// presses twice, the gap to the second press.
struct Hand {
    double reaction_s = 0.16;
    std::vector<int> missed;
    std::vector<std::pair<int, double>> doubled;
    std::vector<std::pair<int, double>> later;  // runners pressed this much later than usual
};

struct Finish {
    std::vector<double> pack;  // the runners of interest, seconds after the first of them
    Hand primary;
    Hand backup{0.22, {}, {}, {}};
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
    for (int k = 0; k < static_cast<int>(at.size()); ++k) {
        const double press = at[static_cast<std::size_t>(k)] + hand.reaction_s +
                             0.005 * ((k * wander) % 11 - 5) + extra(hand.later, k);
        const std::string label = name + std::to_string(k);
        if (!contains(hand.missed, k)) {
            out.push_back({clock_us + static_cast<std::int64_t>(press * 1e6), label});
        }
        if (const double gap = extra(hand.doubled, k); gap > 0) {
            out.push_back({clock_us + static_cast<std::int64_t>((press + gap) * 1e6), label + "d"});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Press& a, const Press& b) { return a.stamp_us < b.stamp_us; });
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
                  {{0, 0.6, 1.2}, {}, {0.22, {}, {}, {}}},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"}},
        // A key struck twice 0.12 s after its press, the next runner 0.17 s
        // after the first (pressed 0.05 s after the double), the backup's
        // press for it nearer the double: the double is the press alone.
        PressCase{"double_before_the_next_runner",
                  {{0, 0.17, 2}, {0.16, {}, {{30, 0.12}}, {}}, {0.22, {}, {}, {{31, -0.04}}}},
                  {"p29+b29", "p30+b30", "p30d?", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "p30+b30", "p31+b31", "p32+b32", "p33+b33"}},
        // A sprint 0.15 s apart, the primary missing the first runner; its
        // press for the second lies nearer the backup's for the second. The
        // backup's first press is the one in doubt, so the first runner
        // keeps its time should the bibs show it, and without bibs too (a
        // double's second press would be the one the primary's fits less).
        PressCase{"sprint_primary_missed_the_first",
                  {{0, 0.15, 2}, {0.16, {30}, {}, {}}, {0.22, {}, {}, {}}},
                  {"p29+b29", "b30?", "p31+b31", "p32+b32", "p33+b33"},
                  {"p29+b29", "b30", "p31+b31", "p32+b32", "p33+b33"}}),
    testing::CaseName());

}  // namespace
}  // namespace talvorn::results
