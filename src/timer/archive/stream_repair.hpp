// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/model/finish_table.hpp"

namespace talvorn::timer {

// The race's places with the sure findings applied: a missing time becomes
// a place without a time (never an invented one), an extra time or bib is
// dropped, a missing bib becomes 0000. An uncertain finding leaves its place
// as recorded, and a race with more findings than slips is left whole.
std::vector<FinishSlot> repaired_places(const RaceStreams& streams, const StreamCheck& check);

// Whether repaired_places changes anything at all.
bool repairs_anything(const StreamCheck& check);

}  // namespace talvorn::timer
