// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace talvorn::screen {

// What the program may expect of a terminal from its type (TERM) and its
// terminal description.
struct TerminalFamily {
    // Speaks xterm's own sequences: OSC 0 sets the title when the terminal
    // description names no way, and the title stack keeps the old one.
    bool xterm_like = false;
    // Takes xterm mouse tracking with SGR reports.
    bool mouse = false;

    bool operator==(const TerminalFamily&) const = default;
};

// The xterm family and what emulates it (xterm*, tmux*, screen*, rxvt*,
// alacritty*, kitty*, foot*, vte*, gnome*, konsole*, st, st-*, wezterm*,
// putty*, mintty*) is xterm-like and takes the mouse; any other type takes the
// mouse when its terminfo entry names a mouse key (kmous). Never the Linux
// console (its mouse goes through gpm), "dumb" or an unset TERM.
TerminalFamily terminal_family(std::string_view term, bool terminfo_has_mouse_key);

// What is said, in plain lines before anything is drawn, on a terminal whose
// description cannot move the cursor (TERM=dumb): it cannot show the timer,
// the keys still work, and which terminal to use. Empty on any other.
std::string blind_terminal_notice(std::string_view term, bool can_move_cursor);

}  // namespace talvorn::screen
