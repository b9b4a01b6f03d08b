// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/model/finish_table.hpp"

// The stream check as the program had it before the hand was modelled: the
// bench's baseline. Its own types, so that the program's check can change
// its own without touching this one.
namespace talvorn::bench::todays {

struct Finding {
    timer::SlipKind kind = timer::SlipKind::MissingBib;
    std::optional<timer::SlipKind> alternative;
    int place = 0;
    int step = -1;
};

struct AlignedStep {
    int time = -1;
    int bib = -1;
};

struct StreamCheck {
    std::vector<Finding> findings;
    std::vector<AlignedStep> steps;
    double typical_lag_s = 0;
    double lag_spread_s = 0;
};

StreamCheck check_streams(const timer::RaceStreams& streams);

// Its repair: every finding applied.
std::vector<timer::FinishSlot> repaired_places(const timer::RaceStreams& streams,
                                               const StreamCheck& check);

}  // namespace talvorn::bench::todays
