// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/options.hpp"
#include "results/results_desk.hpp"

namespace talvorn::results {

// `--crew redis://HOST[:PORT]/CREW`: reads every station's stream from its
// start into the copy in crew-CREW/ (and from that copy alone when the
// server cannot be reached), lists the races it sees on the error stream and
// merges race --race K (default: the latest) as --merge does. With --watch it
// follows the race, merging again as lines arrive, until SIGINT or SIGTERM.
// The exit status as run_results_desk's.
int run_crew_desk(const Options& options, DeskServices& services);

}  // namespace talvorn::results
