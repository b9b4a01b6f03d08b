// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include <vector>

#include "timer/model/race_clock.hpp"

namespace talvorn::timer {

// The two streams of a race as they stand at its end, corrections applied:
// the n-th time and the n-th bib make place n. Every entry carries the
// monotonic stamp of the key or click that made it, so the lag from a
// runner's SPACE to the click on the runner's bib can be read back.
struct StreamTime {
    ClockReading time{};
    std::int64_t stamp_us = 0;  // the SPACE's arrival
};

// A stamp, or a span between stamps, in seconds: the unit the check's model
// and the crew's merge weigh in.
inline double stamp_seconds(std::int64_t micros) {
    return static_cast<double>(micros) / 1e6;
}

struct StreamBib {
    int bib = 0;  // 9999 an unknown runner
    int cell = 0;
    std::int64_t stamp_us = 0;  // the click's arrival
    // The hand's action just before this click when it was not the click
    // before (a delete or a replace in between); 0 = the click before.
    std::int64_t previous_action_us = 0;
};

struct RaceStreams {
    std::vector<StreamTime> times;  // times[0] is time slot 1
    std::vector<StreamBib> bibs;    // bibs[0] is bib slot 1
    int bibs_on_grid = 0;           // bibs never clicked (or given back), still on the grid
};

enum class SlipKind { MissingTime, ExtraTime, MissingBib, ExtraBib };

// One place where the streams part ways, and the repair proposed for it.
struct Finding {
    SlipKind kind = SlipKind::MissingBib;   // the repair proposed
    std::optional<SlipKind> alternative;    // as likely, when nothing tells them apart
    int place = 0;                          // the slot of the entry as the race stands
    std::optional<double> lag_before_s;     // the pair just before, once repaired
    std::optional<double> lag_after_s;      // the pair just after, once repaired
    std::optional<double> recorded_lag_s;   // the pair at this place as recorded
    std::optional<double> neighbour_gap_s;  // since the entry before it in its own stream
    bool clicked_before_time = false;       // as recorded, a bib came before its time
    int step = -1;                          // the step of StreamCheck::steps it stands for
    std::vector<int> other_places;          // where the line-up could have put it as well
    // How much better the line-up with this edit explains the race than the
    // best line-up without it, in units of the log-likelihood (natural log):
    // 0 = no better, larger = surer.
    double support = 0;
    bool sure = false;  // support above the threshold: --repair applies it
};

// How the two streams line up: each step pairs a time with a bib, or leaves
// one of them alone (a finding says which repair that is).
struct AlignedStep {
    int time = -1;  // index into RaceStreams::times, -1 none
    int bib = -1;   // index into RaceStreams::bibs, -1 none
};

struct StreamCheck {
    std::vector<Finding> findings;  // in place order
    std::vector<AlignedStep> steps;
    double typical_lag_s = 0;  // the race's own lag from SPACE to click
    double lag_spread_s = 0;   // and how far it wanders
    // More findings than a race's slips could explain (the streams do not
    // belong together, or the operator's hand changed): said in one line.
    bool more_than_slips = false;
};

// What is known of the operator instead of estimated from the race: the
// hand's service time (0 = estimate), and the lag's baseline at each
// recorded bib click (same index as RaceStreams::bibs; empty = estimate).
struct OperatorKnowledge {
    double service_s = 0;
    std::vector<double> baseline_lag_s;
};

// Lines the two streams up with the fewest edits that leave the lags regular.
StreamCheck check_streams(const RaceStreams& streams, const OperatorKnowledge* known = nullptr);

}  // namespace talvorn::timer
