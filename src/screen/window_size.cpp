// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/window_size.hpp"

#include <sys/ioctl.h>

#include "screen/cell_buffer.hpp"

namespace talvorn::screen {

// Asks the kernel for a terminal's size and compares sizes with the screen's minimum. Zero rows or
// columns count as no answer, like a failed ioctl.
std::optional<WindowSize> window_size(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return std::nullopt;
    }
    return WindowSize{size.ws_row, size.ws_col};
}

bool too_small_for_screen(int lines, int columns) {
    return lines < kScreenLines || columns < kScreenColumns;
}

}  // namespace talvorn::screen
