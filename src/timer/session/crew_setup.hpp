// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "crew/station_publisher.hpp"

namespace talvorn::timer {

// What a crew station is started with: the command line's station and the
// password the environment gave (never the command line's).
struct CrewSetup {
    crew::StationSettings station;
    std::optional<std::string> password;
    crew::PublisherOptions options{};
};

}  // namespace talvorn::timer
