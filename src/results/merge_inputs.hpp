// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "crew/station_role.hpp"
#include "results/input_error.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/journal/journal_reading.hpp"

namespace talvorn::results {

// What a station of the crew does, as the stations themselves name it.
using crew::StationRole;

// A journal given on the command line as NAME=ROLE:FILE, or as FILE alone:
// then the station is named by the file's name without its extension, and
// its role is read from what the journal holds (times and bibs: full; times
// alone: times; bibs alone: bibs).
struct StationSource {
    std::string name;
    std::optional<StationRole> role;  // none: read from the journal
    std::string file;
};
std::variant<StationSource, std::string> parse_station_source(std::string_view operand);

// One station's race as the merge sees it: its journal replayed, its two
// streams, and how its monotonic stamps stand against its wall clock.
struct Station {
    std::string name;
    StationRole role = StationRole::Full;
    timer::ReplayedRace race;
    timer::RaceStreams streams;
    // Wall clock (microseconds since the epoch) minus the stamp, the median
    // over the journal's lines: a stamp plus this is the machine's wall clock.
    std::int64_t wall_minus_stamp_us = 0;
    // The wall clock of the first START of the race clock; none when the
    // clock was never started (a bibs station).
    std::optional<std::int64_t> start_wall_ms;
    // The wall clock of the journal's first line and of its first bib.
    std::int64_t first_wall_ms = 0;
    std::optional<std::int64_t> first_bib_wall_ms;
};

// Reads a station's journal text; `file` names it in the error.
std::variant<Station, InputError> station_from_journal(const StationSource& source,
                                                       std::string_view text);

}  // namespace talvorn::results
