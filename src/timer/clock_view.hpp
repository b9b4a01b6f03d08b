// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/cell_buffer.hpp"
#include "timer/race_clock.hpp"

namespace talvorn::timer {

// The two clock fields inside the clock box: minutes at line 4, columns 68 to 69,
// seconds and tenths at columns 71 to 74, black on light red. The box around
// them, with the ":" at column 70, belongs to the timing screen.
void draw_clock(ClockReading reading, screen::CellBuffer& cells);

}  // namespace talvorn::timer
