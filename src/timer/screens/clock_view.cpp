// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/clock_view.hpp"

#include "timer/model/text_forms.hpp"

namespace talvorn::timer {

// The cell buffer counts from 0, the clock's columns from 1.
void draw_clock(ClockReading reading, screen::CellBuffer& cells) {
    cells.write_text(kClockLine - 1, kClockMinutesTensColumn - 1, minutes_form(reading.minutes),
                     screen::kBlackOnLightRed);
    cells.write_text(kClockLine - 1, kClockSecondsTensColumn - 1,
                     seconds_form(reading.seconds_tenths), screen::kBlackOnLightRed);
}

}  // namespace talvorn::timer
