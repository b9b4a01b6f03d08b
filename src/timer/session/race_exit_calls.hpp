// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace talvorn::timer {

// The program's flows that the timing screen's SAVE, EXIT and RESTART start:
// the program hands them in, so a screen never reaches up to the program.
struct RaceExitCalls {
    // Saves with confirmation and shows the outcome's message, if any.
    std::function<void()> save;
    // True when the program may end; false when the race stays on screen.
    std::function<bool()> exit;
    // True when the set-up screen may follow; false when the race stays on screen.
    std::function<bool()> restart;
};

}  // namespace talvorn::timer
