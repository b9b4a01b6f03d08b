// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "pty/figures.hpp"
#include "pty/press_sampler.hpp"
#include "pty/space_stages.hpp"

namespace talvorn::bench {

// One SPACE of a crew row with everything known about it.
struct TracedPress {
    int run = 0;    // which repeat of the rows
    int place = 0;  // its place in that run's race
    double whole_ms = 0;
    PressStages stages;
    PressCounts counts;  // from just before the key was written to the screen showing it
};

// A press is slow when it took more than `slow_ms`. For each row: how many
// were, the stage each spent its excess in (over that stage's median for the
// lone timer, `baseline`), how many of them the run queue explains (a timer
// thread or the harness waited runnable for at least half the excess over
// the lone timer's median), and the slowest press's stages and counts.
// `row` names the figures: crew_ROW_slow_...
void add_slow_press_figures(const std::string& row, const std::vector<TracedPress>& presses,
                            const std::vector<TracedPress>& baseline, double slow_ms, Figures& out);

// Each stage's median and p99 over the row's traced presses, so that a stage
// the crew slows shows beside the lone timer's: crew_ROW_stage_STAGE_ms_...
void add_row_stage_figures(const std::string& row, const std::vector<TracedPress>& presses,
                           Figures& out);

// One line a slow press on stderr: run, place, whole, each stage, the counts.
void print_slow_presses(const std::string& row, const std::vector<TracedPress>& presses,
                        double slow_ms);

}  // namespace talvorn::bench
