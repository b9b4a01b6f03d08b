// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/arrival_listener.hpp"

namespace talvorn::timer {

namespace {

bool is_space(const screen::InputEvent& event) {
    return event.kind == screen::InputKind::Key && event.key.name == screen::KeyName::Character &&
           event.key.character == ' ';
}

}  // namespace

screen::ArrivalListener space_arrival_listener(RaceJournal& journal) {
    return [&journal](const screen::InputEvent& event) {
        if (is_space(event)) {
            journal.record_arrival(event.stamp_us);
        }
    };
}

}  // namespace talvorn::timer
