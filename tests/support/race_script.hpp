// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/headless_terminal.hpp"

namespace talvorn::testing {

// Script steps that take the program from start-up to the timing screen of
// a new race with the settings it has: OK on the set-up screen.
inline screen::HeadlessTerminal& begin_race(screen::HeadlessTerminal& terminal) {
    return terminal.click(19, 50);
}

}  // namespace talvorn::testing
