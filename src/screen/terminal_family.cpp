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

}  // namespace talvorn::screen
