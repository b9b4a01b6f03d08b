// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/mouse_poll.hpp"

namespace talvorn::timer {

void poll_mouse(screen::ScreenServices& screen, screen::MouseHandle handle, ClickRecord& click) {
    click.state = ClickState::None;
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    screen.get_mouse_position(handle, row, column);

    screen::MouseEventRecord event;
    screen.read_mouse_event(handle, event, false);
    // The mask is compared whole below, so two buttons down together match no single button and
    // make no click.
    const std::uint16_t bits = event.type & 0x0F;
    if (bits == 0) {
        return;
    }
    // The place is stored before the buttons are judged, so an event that is no click still moves
    // it while the state stays None.
    click.line = row + 1;
    click.column = column + 1;
    click.stamp_us = event.stamp_us;
    if (bits == screen::kButton1Down) {
        click.state = ClickState::Left;
    } else if (bits == screen::kButton2Down || bits == screen::kButton3Down) {
        click.state = ClickState::Other;
    } else {
        return;
    }
    // Wait for the release (or a movement); that event is dropped.
    for (;;) {
        // Unlike the read above, this one waits for an event, so the caller's loop stands still
        // while the button is held.
        screen.read_mouse_event(handle, event, true);
        const std::uint16_t next = event.type & 0x0F;
        if (next != screen::kButton1Down && next != screen::kButton2Down &&
            next != screen::kButton3Down) {
            return;
        }
    }
}

}  // namespace talvorn::timer
