// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminal_family.hpp"

namespace talvorn::screen {

namespace {

// Sorts terminals by the text of TERM; the terminfo mouse key decides only for types outside the
// xterm list.
bool speaks_xterm(std::string_view term) {
    for (const std::string_view family :
         {"xterm", "tmux", "screen", "rxvt", "alacritty", "kitty", "foot", "vte", "gnome",
          "konsole", "wezterm", "putty", "mintty"}) {
        if (term.starts_with(family)) {
            return true;
        }
    }
    // No bare "st" prefix, which would also match unrelated types such as "sterm".
    return term == "st" || term.starts_with("st-");
}

}  // namespace

TerminalFamily terminal_family(std::string_view term, bool terminfo_has_mouse_key) {
    // Tested first, so a mouse key cannot turn the mouse on here.
    if (term.empty() || term == "dumb" || term.starts_with("linux")) {
        return {};
    }
    if (speaks_xterm(term)) {
        return TerminalFamily{true, true};
    }
    return TerminalFamily{false, terminfo_has_mouse_key};
}

std::string blind_terminal_notice(std::string_view term, bool can_move_cursor) {
    if (can_move_cursor) {
        return {};
    }
    const std::string type = term.empty() ? "unset" : std::string(term);
    // Lines under 80 characters, so that no terminal wraps them.
    return "Talvorn: this terminal (TERM=" + type +
           ") cannot move the cursor.\r\n"
           "It cannot show the timer, but the keys still work: SPACE records a finish,\r\n"
           "Escape saves and leaves, Enter starts the race and the clock.\r\n"
           "To see the screens, run it in xterm, GNOME Terminal, Konsole or tmux\r\n"
           "(TERM=xterm-256color).\r\n";
}

}  // namespace talvorn::screen
