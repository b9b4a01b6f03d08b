// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/station_role.hpp"

namespace talvorn::crew {

std::string_view role_name(StationRole role) {
    switch (role) {
        case StationRole::Full:
            return "full";
        case StationRole::Times:
            return "times";
        case StationRole::Bibs:
            return "bibs";
    }
    return "full";
}

std::optional<StationRole> parse_role(std::string_view text) {
    for (const StationRole role : {StationRole::Full, StationRole::Times, StationRole::Bibs}) {
        if (text == role_name(role)) {
            return role;
        }
    }
    return std::nullopt;
}

}  // namespace talvorn::crew
