// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "timer/archive/stream_check.hpp"
#include "timer/journal/journal_reading.hpp"

namespace talvorn::timer {

// The two streams of a race rebuilt from its journal, each entry with the
// stamp of the key or click that made it. The journal's slot operations are
// followed one by one: a deleted entry takes its stamp with it and an undo
// brings it back, and a replaced bib keeps the stamp of the click that first
// filled its slot (the replacement corrects who the runner was, not when the
// click came). None when the streams do not come out as the race's table.
std::optional<RaceStreams> streams_of_race(const ReplayedRace& race);

}  // namespace talvorn::timer
