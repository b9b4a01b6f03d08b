// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "results/crew_merge.hpp"
#include "results/options.hpp"
#include "results/results_desk.hpp"

namespace talvorn::results {

// `--merge`: reads the station journals, writes the merged results file and
// its conflicts beside it (each replaced whole, neither when the merge
// fails), then, with --entries, the usual output from the merged file. The
// exit status as run_results_desk's.
int run_merge_desk(const Options& options, DeskServices& services);

// Writes a merged race: the results file and its conflicts (each replaced
// whole, neither when one cannot be made), then, with --entries, the usual
// output from the merged file. `inputs` are files neither output may replace.
// The race's figures are told on the error stream unless `quiet`.
int write_merged_race(const MergedRace& race, const Options& options, DeskServices& services,
                      const std::vector<std::string>& inputs, bool quiet = false);

// NAME.TXT gives NAME-conflicts.txt beside it.
std::string conflicts_path(const std::string& merged);

}  // namespace talvorn::results
