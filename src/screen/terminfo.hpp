// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "screen/input_decoder.hpp"

namespace talvorn::screen {

// What the terminal description (terminfo) of the terminal the curses library
// has open says. Only while a curses screen is current.

// A string capability; empty when the terminal lacks it.
std::string terminfo_string(const char* capability);

// How the terminal starts its title (tsl), ready to send; empty when it has
// no way of its own.
std::string terminfo_title_start();

// The description's own key sequences that start with ESC, for the keys
// whose bytes differ from the usual forms (the Linux console's F1 is
// ESC [ [ A, say).
std::vector<KeySequence> terminfo_key_sequences();

}  // namespace talvorn::screen
