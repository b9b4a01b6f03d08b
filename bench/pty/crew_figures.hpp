// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pty/figures.hpp"

namespace talvorn::bench {

// SPACE to screen on a crew station, beside the lone timer, in one run: the
// publisher sending to a Redis server the harness starts (loopback, its own
// directory), a server nobody listens for (unreachable), and the server
// stopped with SIGSTOP halfway through the presses. Also how long the
// stream took to hold every line once the server was let go again.
void measure_crew(const HarnessOptions& options, Figures& out);

}  // namespace talvorn::bench
