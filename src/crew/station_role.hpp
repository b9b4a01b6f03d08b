// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crew/crew_address.hpp"

namespace talvorn::crew {

// full: today's screen; times: a timer (SPACE), bibs may be clicked;
// bibs: a chute recorder that enters bibs and needs no clock.
enum class StationRole { Full, Times, Bibs };

std::string_view role_name(StationRole role);
std::optional<StationRole> parse_role(std::string_view text);

// A station of a crew, as its command line names it.
struct StationSettings {
    CrewAddress address;
    std::string station;
    StationRole role = StationRole::Full;
};

}  // namespace talvorn::crew
