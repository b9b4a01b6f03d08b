// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/clock.hpp"
#include "platform/drive_a.hpp"
#include "platform/file_system.hpp"
#include "results/options.hpp"

namespace talvorn::results {

// What the results desk is given of the system.
struct DeskServices {
    platform::FileSystem& fs;
    std::function<platform::DriveA()> find_drive_a;
    std::ostream& out;  // the output when no -o is given
    std::ostream& err;  // messages and warnings
    // The time of day a live page says it was updated at; none: the system's.
    const platform::Clock* clock = nullptr;
    // Where the timer keeps its journals, for the race name; empty: none.
    std::string journal_folder{};
};

// Reads the inputs, writes the output once (or, with --watch, again after each
// replacement of the results file until a stop signal) and returns the exit
// status: 0, or 1 for bad input or an output that could not be written. An
// output file is only ever replaced whole; bad input changes no file.
int run_results_desk(const Options& options, DeskServices& services);

}  // namespace talvorn::results
