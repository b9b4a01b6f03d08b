// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/cell_buffer.hpp"
#include "timer/model/race_clock.hpp"

namespace talvorn::timer {

// The two clock fields inside the clock box, at the clock's own columns
// (race_clock.hpp), black on light red. The box around them, with the ":"
// between them, belongs to the timing screen.
void draw_clock(ClockReading reading, screen::CellBuffer& cells);

}  // namespace talvorn::timer
