// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timer/model/finish_corrections.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::timer {

// The race clock as the journal left it, in the journal's own stamps.
struct JournalClock {
    bool running = false;
    ClockReading reading{};        // while stopped: the reading shown
    std::int64_t base_tenths = 0;  // while running: the reading at the last start
    std::int64_t start_us = 0;     // while running: the stamp of the last start
};

// A race rebuilt from its journal.
struct ReplayedRace {
    int format = 0;  // the journal's format version
    RaceSettings settings;
    FinishTable table;
    CorrectionHistory corrections;
    JournalClock clock;
    std::string boot_id;             // the boot the journal's last run was on ("" unknown)
    std::int64_t last_stamp_us = 0;  // the last line's stamp and wall-clock time
    std::int64_t last_wall_ms = 0;
    std::string start_time;  // "14:02", local time of the race's start entry
    std::string start_date;  // "2026-12-18", the same entry's local date
    // The journal's lines to go on with in a new one: every line read, and a
    // TIME line for each SPACE recorded here from its arrival alone.
    std::vector<std::string> lines;
    int entries = 0;              // changes replayed, the settings included
    int lines_unread = 0;         // lines that could not be read, and were passed over
    bool torn_last_line = false;  // a last line cut short (never synced, never shown)
    int arrivals_recorded = 0;    // SPACEs that reached the program but were never shown
    bool left_running = false;    // the program was left while the clock ran, not killed
};

// Why a journal cannot be offered at all.
enum class JournalProblem { None, NotAJournal, NewerFormat, NoRace, SettingsRefused };

struct JournalReading {
    std::optional<ReplayedRace> race;
    JournalProblem problem = JournalProblem::None;
};

// Reads a journal of any format this program has written: format 2 through
// the race changes it holds, format 1 by replaying its clicks through the
// grid layout. CR LF line ends are read as LF; NUL bytes after the last line
// (space a store keeps ahead) are ignored.
JournalReading read_journal(std::string_view text);
// The race alone, none when it cannot be offered.
std::optional<ReplayedRace> replay_journal(std::string_view text);

}  // namespace talvorn::timer
