// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace talvorn::platform {

// Monotonic stamps of the newest SPACE on its way from the terminal to the
// screen. Plain data: the screen services keep the last one, and a file named
// by TALVORN_SPACE_TRACE (set only by the benchmark) gets each one as a
// fixed-size record, written once its frame is out.
struct SpaceStages {
    std::int64_t arrival_us = 0;  // the reader's stamp: the finish time itself
    std::int64_t durable_us = 0;  // the sync holding its arrival was over (0: never)
    std::int64_t taken_us = 0;    // the loop had recorded it in the race
    std::int64_t drawn_us = 0;    // the frame showing it was handed to the terminal
    std::int64_t written_us = 0;  // that frame's bytes were written
};
static_assert(sizeof(SpaceStages) == 40, "the trace record is read back as 5 stamps");

// Each stage starts where the one before ended, so the stages sum to the whole.
inline bool stages_in_order(const SpaceStages& s) {
    return s.arrival_us > 0 && s.arrival_us <= s.durable_us && s.durable_us <= s.taken_us &&
           s.taken_us <= s.drawn_us && s.drawn_us <= s.written_us;
}

// The trace file: opened only when its variable names one, appended to with
// one write() a record, never synced and never waited on.
class SpaceTraceFile {
  public:
    // Reads TALVORN_SPACE_TRACE; without it nothing is ever opened or written.
    SpaceTraceFile();
    ~SpaceTraceFile();
    SpaceTraceFile(const SpaceTraceFile&) = delete;
    SpaceTraceFile& operator=(const SpaceTraceFile&) = delete;

    void write(const SpaceStages& stages) const;

  private:
    int fd_ = -1;
};

}  // namespace talvorn::platform
