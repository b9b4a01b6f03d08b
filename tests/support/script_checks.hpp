// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/headless_terminal.hpp"

namespace talvorn::testing {

// Fails the running test when checks are left in a terminal's script: the
// code under test ended (or the test stopped) before they could look, so what
// they assert went unseen.
void expect_no_checks_left(const screen::HeadlessTerminal& terminal);

// For a fixture that owns a headless terminal: declared after the terminal,
// it makes the check when the fixture goes.
class ChecksMustRun {
  public:
    explicit ChecksMustRun(const screen::HeadlessTerminal& terminal) : terminal_(terminal) {}
    ~ChecksMustRun() { expect_no_checks_left(terminal_); }
    ChecksMustRun(const ChecksMustRun&) = delete;
    ChecksMustRun& operator=(const ChecksMustRun&) = delete;

  private:
    const screen::HeadlessTerminal& terminal_;
};

}  // namespace talvorn::testing
