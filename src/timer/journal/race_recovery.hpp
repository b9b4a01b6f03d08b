// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "timer/journal/journal_reading.hpp"
#include "timer/model/finish_corrections.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::timer {

// Message line 2 of the recovery question: "123 TIMES 120 BIBS FROM 14:02"
// (times and bibs recorded; "1 TIME", "1 BIB" for one), then
// ", 2 LINES UNREAD" when lines could not be read.
std::string recovery_summary(const ReplayedRace& race);

// What recover() found out about the time between the crash and now.
struct RecoveryNotes {
    bool same_boot = false;          // the clock counted on from the monotonic stamps
    bool wall_clock_jumped = false;  // across a reboot: the wall clock cannot be right
};

// Puts a replayed race into the program's state. A running clock recovered
// on the boot it ran on counts on from its start stamp; across a reboot the
// gap since the journal's last line is taken from the wall clock (a gap
// shorter than the time this boot has been up, or negative, means the wall
// clock jumped: it is counted as the time up, and the notes say so).
RecoveryNotes recover(const ReplayedRace& race, RaceSettings& settings, FinishTable& table,
                      CorrectionHistory& corrections, RaceClock& race_clock,
                      const platform::Clock& clock, std::string_view boot_id);

}  // namespace talvorn::timer
