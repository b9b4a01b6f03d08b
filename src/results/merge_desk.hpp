// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/options.hpp"
#include "results/results_desk.hpp"

namespace talvorn::results {

// `--merge`: reads the station journals, writes the merged results file and
// its conflicts beside it (each replaced whole, neither when the merge
// fails), then, with --entries, the usual output from the merged file. The
// exit status as run_results_desk's.
int run_merge_desk(const Options& options, DeskServices& services);

// NAME.TXT gives NAME-conflicts.txt beside it.
std::string conflicts_path(const std::string& merged);

}  // namespace talvorn::results
