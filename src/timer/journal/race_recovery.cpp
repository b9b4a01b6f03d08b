// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/race_recovery.hpp"

#include <algorithm>

namespace talvorn::timer {

namespace {

std::string counted(int n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

std::string recovery_summary(const ReplayedRace& race) {
    const int times = race.table.next_time_slot - 1;
    const int bibs = race.table.next_bib_slot - 1;
    std::string summary = counted(times, " TIME ", " TIMES ") + counted(bibs, " BIB", " BIBS") +
                          " FROM " + race.start_time;
    if (race.lines_unread > 0) {
        summary += ", " + counted(race.lines_unread, " LINE UNREAD", " LINES UNREAD");
    }
    return summary;
}

RecoveryNotes recover(const ReplayedRace& race, RaceSettings& settings, FinishTable& table,
                      CorrectionHistory& corrections, RaceClock& race_clock,
                      const platform::Clock& clock, std::string_view boot_id) {
    RecoveryNotes notes;
    settings = race.settings;
    table = race.table;
    corrections = race.corrections;
    notes.same_boot = !boot_id.empty() && boot_id == race.boot_id;
    const ClockReading base = reading_from_tenths(race.clock.base_tenths);
    if (!race.clock.running) {
        race_clock.stop_showing(race.clock.reading);
        return notes;
    }
    if (notes.same_boot) {
        // CLOCK_MONOTONIC goes on across the crash within one boot.
        race_clock.run_from(base, race.clock.start_us);
        return notes;
    }
    // Another boot, or one not known: the journal's stamps up to its last
    // line, then the wall clock for the gap. A machine known to have booted
    // since has been up for at least as long as its monotonic clock says, so
    // a shorter gap (or any negative one) means the wall clock was moved.
    const std::int64_t now_us = clock.monotonic_us();
    const std::int64_t until_last =
        std::max<std::int64_t>(race.last_stamp_us - race.clock.start_us, 0);
    const bool rebooted = !boot_id.empty() && !race.boot_id.empty();
    const std::int64_t least_gap_us = rebooted ? std::max<std::int64_t>(now_us, 0) : 0;
    std::int64_t gap_us = (clock.wall_clock_ms() - race.last_wall_ms) * 1000;
    if (gap_us < least_gap_us) {
        notes.wall_clock_jumped = true;
        gap_us = least_gap_us;
    }
    race_clock.run_from(base, now_us - until_last - gap_us);
    return notes;
}

}  // namespace talvorn::timer
