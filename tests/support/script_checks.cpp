// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/script_checks.hpp"

#include <gtest/gtest.h>

namespace talvorn::testing {

// Reads the count of unrun checks and, when it is above zero, records a non-fatal failure that
// names it.
void expect_no_checks_left(const screen::HeadlessTerminal& terminal) {
    if (const int left = terminal.checks_left(); left > 0) {
        ADD_FAILURE() << left << " scripted check(s) never ran: the program ended first";
    }
}

}  // namespace talvorn::testing
