// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/clock_view.hpp"

#include "timer/text_forms.hpp"

namespace talvorn::timer {

namespace {

// 0-based cell positions of the fields.
constexpr int kClockLine = 3;
constexpr int kMinutesColumn = 67;
// The two minute digits fill cells 67 and 68; cell 69 is skipped so that the ":" drawn there by
// the timing screen survives each redraw.
constexpr int kSecondsColumn = 70;

}  // namespace

void draw_clock(ClockReading reading, screen::CellBuffer& cells) {
    cells.write_text(kClockLine, kMinutesColumn, minutes_form(reading.minutes),
                     screen::kBlackOnLightRed);
    cells.write_text(kClockLine, kSecondsColumn, seconds_form(reading.seconds_tenths),
                     screen::kBlackOnLightRed);
}

}  // namespace talvorn::timer
