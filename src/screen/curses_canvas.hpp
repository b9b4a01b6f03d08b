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
// into the window; the library then sends what differs from the terminal, and
// an update that changes nothing sends nothing. Used on the main thread only,
// while a curses screen is current.
class CursesCanvas {
  public:
    // A curses screen was just opened, with this many colours and colour
    // pairs: nothing of it is drawn yet, and its colour pairs are new.
    void open(int colours, int colour_pairs);

    // The frame to show from now on. While the window shows frames (`drawing`:
    // the screen is open and no notice stands in) it goes straight out, as its
    // changed cells; otherwise it is kept, across a stop and a start, until it can.
    void present(const CellBuffer& cells, const CursorState& cursor, bool drawing);

    // Draws for the window's size as the library has it: the frame, or the
    // notice.
    void fit();
    // After SIGWINCH: takes the size the terminal on out_fd has now. When it
    // changed since it was last drawn, the window is cleared and drawn afresh
    // (every cell sent again), and the answer is true.
    bool refit(int out_fd);

  private:
    void draw(const CellBuffer& frame);
    void show_size_notice();
    bool cursor_unchanged() const;

    int colours_ = 0;
    ColourPairs pairs_;
    FrameDiff diff_;        // holds the last frame drawn
    CellBuffer held_;       // a frame that came while none could be drawn
    bool holding_ = false;  // held_ is newer than the frame drawn last
    CursorState cursor_;
    CursorState cursor_sent_;
    bool cursor_known_ = false;  // cursor_sent_ is what the window has
    int cursor_shown_ = -1;      // curs_set state sent last; -1 unknown
    bool too_small_ = false;
    int drawn_lines_ = 0;  // the window's size when it was last drawn
    int drawn_columns_ = 0;
};

}  // namespace talvorn::screen
