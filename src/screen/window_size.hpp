// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace talvorn::screen {

struct WindowSize {
    int lines = 0;
    int columns = 0;
};

// The size of the terminal window on fd, as the terminal has it now; none
// when it gives none. Asks the terminal only (no curses), so any thread may.
std::optional<WindowSize> window_size(int fd);

// Below the 80 x 25 cells the screens need.
bool too_small_for_screen(int lines, int columns);

}  // namespace talvorn::screen
