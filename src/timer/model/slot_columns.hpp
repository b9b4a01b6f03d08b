// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/model/finish_table.hpp"

namespace talvorn::timer {

// A slot holds two columns that move apart: deleting a time moves the times
// below it up and leaves every bib where it is, and the other way round.

inline void copy_time(FinishSlot& to, const FinishSlot& from) {
    to.minutes = from.minutes;
    to.seconds_tenths = from.seconds_tenths;
}

inline void copy_bib(FinishSlot& to, const FinishSlot& from) {
    to.bib = from.bib;
    to.cell = from.cell;
}

}  // namespace talvorn::timer
