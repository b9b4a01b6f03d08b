// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/cell_buffer.hpp"
#include "screen/frame_diff.hpp"
#include "screen/terminal.hpp"
#include "screen/terminal_colours.hpp"

namespace talvorn::screen {

// What the curses window shows: the program's last frame at the top left, or,
// while the window is below 80 x 25, a one-line notice instead until it is
// large enough again. Only the cells that changed since the last frame are put
// into the window; the library then sends what differs from the terminal.
// Used on the main thread only, while a curses screen is current.
class CursesCanvas {
  public:
    // A curses screen was just opened, with this many colours and colour
    // pairs: nothing of it is drawn yet, and its colour pairs are new.
    void open(int colours, int colour_pairs);

    // The frame to show from now on; it is kept across a stop and a start.
    void set_frame(const CellBuffer& cells, const CursorState& cursor);

    // Draws for the window's size as the library has it: the frame, or the
    // notice.
    void fit();
    // Brings the window up to the frame, unless the notice stands in for it.
    void redraw();
    // After SIGWINCH: takes the size the terminal on out_fd has now. When it
    // changed since it was last drawn, the window is cleared and drawn afresh
    // (every cell sent again), and the answer is true.
    bool refit(int out_fd);

  private:
    void draw();
    void show_size_notice();

    int colours_ = 0;
    ColourPairs pairs_;
    FrameDiff diff_;
    CellBuffer frame_;
    CursorState cursor_;
    int cursor_shown_ = -1;  // curs_set state sent last; -1 unknown
    bool too_small_ = false;
    int drawn_lines_ = 0;  // the window's size when it was last drawn
    int drawn_columns_ = 0;
};

}  // namespace talvorn::screen
