// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace talvorn::bench {

// The harness runs itself as these children for its baselines.

// Polls the terminal without waiting, as a loop that never pauses would, for
// the given number of seconds.
int run_busy_poll_child(double seconds);
// Echoes each byte from the terminal (raw mode) until it reads 'q'.
int run_echo_child();
// Writes one line and waits for any byte.
int run_hello_child();

}  // namespace talvorn::bench
