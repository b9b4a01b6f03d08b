// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/session/arrival_listener.hpp"

namespace talvorn::timer {

screen::ArrivalListener space_arrival_listener(RaceJournal& journal) {
    return [&journal](const screen::InputEvent& event) {
        if (screen::is_space(event)) {
            journal.record_arrival(event.stamp_us);
        }
    };
}

}  // namespace talvorn::timer
