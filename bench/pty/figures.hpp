// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace talvorn::bench {

// What the harness measured, by name: run-all turns these into its table.
using Figures = std::map<std::string, double>;

struct HarnessOptions {
    std::string program;  // the timer binary
    std::string self;     // this harness, for its baseline children
    double idle_seconds = 10;
    int presses = 200;
    int starts = 20;
    int crew_runs = 1;  // the crew rows, repeated one after another
    bool crew_only = false;
};

// Start-up to the first full screen, and its bytes; against a program that
// only writes one line.
void measure_start_up(const HarnessOptions& options, Figures& out);

// One race: the timing screen's paint, CPU and bytes while the clock runs
// idle (against a busy-polling loop), SPACE and click latencies (against a
// terminal echo), resident memory, and recorded against true times.
void measure_race(const HarnessOptions& options, Figures& out);

// A SPACE pressed 1 s into a real 5 s stall of the main loop: the print
// system's scheduler takes the connection and never answers (a stopped
// scheduler), so the report waits out its 5 s timeout. Recorded reading
// against the reading at the press.
void measure_printer_stall(const HarnessOptions& options, Figures& out);

// Nearest-rank percentile of a sample (p in 0..100).
double percentile(std::vector<double> values, double p);

}  // namespace talvorn::bench
