// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/crew_mark.hpp"

namespace talvorn::timer {

namespace {

std::string padded(std::string text) {
    text.resize(kCrewMarkWidth, ' ');
    return text;
}

}  // namespace

std::string crew_mark_text(const crew::CrewStatus& status) {
    switch (status.link) {
        case crew::CrewLink::Connecting:
            return padded("CREW CONNECTING");
        case crew::CrewLink::Connected:
            if (status.behind == 0) {
                return padded("CREW CONNECTED");
            }
            if (status.behind > 999999) {
                return padded("CREW 999999+ BEHIND");
            }
            return padded("CREW " + std::to_string(status.behind) +
                          (status.behind == 1 ? " LINE BEHIND" : " LINES BEHIND"));
        case crew::CrewLink::Offline:
            // The mark's 22 cells leave no room for "CREW " here.
            if (status.behind == 0) {
                return padded("CREW OFFLINE");
            }
            if (status.behind > 999999) {
                return padded("OFFLINE 999999+ BEHIND");
            }
            return padded("OFFLINE " + std::to_string(status.behind) + " BEHIND");
        case crew::CrewLink::NameInUse:
            return padded("CREW NAME IN USE");
        case crew::CrewLink::Refused:
            return padded(status.problem.find("password") != std::string::npos
                              ? "CREW REFUSED: PASSWORD"
                              : "CREW REFUSED: SERVER");
    }
    return padded("");
}

screen::Attribute crew_mark_attribute(const crew::CrewStatus& status) {
    const bool in_step = status.link == crew::CrewLink::Connected && status.behind == 0;
    return in_step ? screen::kGreyOnBlack : screen::kBlackOnLightRed;
}

void draw_crew_mark(const crew::CrewStatus& status, screen::CellBuffer& cells) {
    cells.write_text(kCrewMarkLine - 1, kCrewMarkColumn - 1, crew_mark_text(status),
                     crew_mark_attribute(status));
}

}  // namespace talvorn::timer
