// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/terminal.hpp"
#include "timer/journal/race_journal.hpp"

namespace talvorn::timer {

// What the timing screen hears of every input event the moment it arrives,
// on the thread that reads the terminal: a SPACE is handed to the journal's
// arrival writer, and nothing here waits on a disk.
screen::ArrivalListener space_arrival_listener(RaceJournal& journal);

}  // namespace talvorn::timer
