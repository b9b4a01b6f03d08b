// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/screen_services.hpp"
#include "timer/session/click_record.hpp"

namespace talvorn::timer {

// One mouse poll: a click counts only from an event with exactly one button
// down and no movement; the poll then waits for the button to be released.
void poll_mouse(screen::ScreenServices& screen, screen::MouseHandle handle, ClickRecord& click);

}  // namespace talvorn::timer
