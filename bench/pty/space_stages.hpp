// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pty/figures.hpp"

namespace talvorn::bench {

// The name of the trace file the timer writes in its working directory, and
// the environment that asks for it.
inline constexpr const char* kSpaceTraceVariable = "TALVORN_SPACE_TRACE";
inline constexpr const char* kSpaceTraceName = "space-trace.bin";

// One press as the harness saw it: when SPACE was written to the terminal and
// when the screen showed it (both CLOCK_MONOTONIC, as the timer's stamps).
struct PressSeen {
    std::int64_t written_us = 0;
    std::int64_t seen_us = 0;
};

// The stages of a press: key to arrival (the terminal and the reader's
// wake-up), arrival to durable (the journal's sync), durable to taken by the
// loop, taken to drawn, drawn to bytes written, bytes written to seen (the
// harness's own reading).
inline constexpr std::array<const char*, 6> kSpaceStageNames = {
    "key_to_arrival", "arrival_to_durable", "durable_to_taken",
    "taken_to_drawn", "drawn_to_written",   "written_to_seen",
};

struct PressStages {
    bool traced = false;  // the timer's record of this press was whole
    std::array<double, kSpaceStageNames.size()> ms{};
};

// The timer's records paired with the presses in order: one entry a press.
std::vector<PressStages> pair_space_stages(const std::filesystem::path& trace,
                                           const std::vector<PressSeen>& presses);

// The figure broken into its stages: median and p99 of each, and how many
// presses had a whole trace, as `prefix`stage_..., `prefix`traced...
void add_space_stages(const std::filesystem::path& trace, const std::vector<PressSeen>& presses,
                      Figures& out, const std::string& prefix = "space_");

// Pauses between the presses, and before each paused append of the baseline.
inline constexpr std::int64_t kPauseMinUs = 3'000;
inline constexpr std::int64_t kPauseMaxUs = 97'000;

// One append and fdatasync of a journal-sized line, `count` times after a
// pause as between presses and `count` times back to back, in a file of
// `directory` (the timer's file system): median and p99 of each.
void measure_fdatasync_baseline(const std::filesystem::path& directory, int count, Figures& out);

}  // namespace talvorn::bench
