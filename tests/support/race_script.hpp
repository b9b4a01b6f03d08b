#pragma once

#include "screen/headless_terminal.hpp"

namespace talvorn::testing {

// Script steps that take the program from start-up to the timing screen of
// a new race with the settings it has.
inline screen::HeadlessTerminal& begin_race(screen::HeadlessTerminal& terminal) {
    return terminal;
}

}  // namespace talvorn::testing
