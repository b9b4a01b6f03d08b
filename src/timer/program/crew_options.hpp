// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "crew/station_role.hpp"

namespace talvorn::timer {

// --crew redis://HOST[:PORT]/CREW --station NAME --role full|times|bibs, in any
// order. Without --crew the timer runs alone, as it always has.
enum class CrewOption { Crew, Station, Role, Password };

struct CrewOptions {
    std::optional<std::string> crew;
    std::optional<std::string> station;
    std::optional<std::string> role;
    bool any() const { return crew || station || role; }
};

// Takes one crew option's value; a complaint for a repeated option, and for
// any password given here (the command line is public: ps shows it).
std::optional<std::string> take_crew_option(CrewOptions& options, CrewOption option,
                                            const char* value);

struct CrewParse {
    std::optional<crew::StationSettings> station;  // set when the options name a station
    std::string complaint;                         // else why not, when they are wrong
};

// The station the options name: --crew needs --station; --role is full
// unless given; --station and --role need --crew. No crew options: nothing.
CrewParse crew_station(const CrewOptions& options);

}  // namespace talvorn::timer
