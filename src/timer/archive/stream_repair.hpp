// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/model/finish_table.hpp"

namespace talvorn::timer {

// The race's places with the proposed edits applied: a missing time becomes
// a place without a time (never an invented one), an extra time or bib is
// dropped, a missing bib becomes 0000.
std::vector<FinishSlot> repaired_places(const RaceStreams& streams, const StreamCheck& check);

}  // namespace talvorn::timer
