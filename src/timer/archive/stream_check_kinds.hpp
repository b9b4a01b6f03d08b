// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_model.hpp"

namespace talvorn::timer {

// A time left alone: pressed twice, or its runner's bib never clicked.
void classify_lone_time(const RaceStreams& s, int time, Finding& f);

// A bib left alone: clicked twice or onto a neighbour, a wrong bib put right
// by the next click, or its runner's SPACE never pressed.
void classify_lone_bib(const RaceStreams& s, const OperatorModel& model, int bib, Finding& f);

// A wrong bib and then the right one: the line-up may pair the wrong one,
// which came when the model expects, and leave the right one alone. The
// first is the stray click when the second came on a neighbouring cell
// within a second or two.
bool stray_before(const RaceStreams& s, int bib);

// The lag of the nearest step before (`direction` -1) or after (+1) step
// `from` that pairs a time with a bib: the evidence a finding shows.
std::optional<double> paired_lag_beside(const RaceStreams& s, const std::vector<AlignedStep>& steps,
                                        std::size_t from, int direction);

}  // namespace talvorn::timer
