// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "crew/station_publisher.hpp"
#include "screen/attribute.hpp"
#include "screen/cell_buffer.hpp"

namespace talvorn::timer {

// A crew station's mark: top right, above the clock box, where the single
// station's screen draws nothing. Never a pop-up: the race goes on whatever
// the network does.
inline constexpr int kCrewMarkLine = 1;
inline constexpr int kCrewMarkColumn = 59;
inline constexpr int kCrewMarkWidth = 22;

// "CREW CONNECTED", "CREW 12 LINES BEHIND", "CREW OFFLINE", "OFFLINE 12 BEHIND",
// "CREW NAME IN USE",
// "CREW REFUSED: PASSWORD", "CREW REFUSED: SERVER", "CREW CONNECTING";
// padded to the mark's width.
std::string crew_mark_text(const crew::CrewStatus& status);
screen::Attribute crew_mark_attribute(const crew::CrewStatus& status);
void draw_crew_mark(const crew::CrewStatus& status, screen::CellBuffer& cells);

}  // namespace talvorn::timer
