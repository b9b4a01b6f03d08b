// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "timer/model/race_change.hpp"

namespace talvorn::testing {

// A crew station's machine: its monotonic clock and its wall clock, each
// apart from the true time of the race by a fixed amount.
struct StationMachine {
    std::int64_t monotonic_offset_us = 0;  // stamp = true time + this
    std::int64_t wall_offset_us = 0;       // wall clock = kTrueEpochUs + true time + this
};

// The true time's wall clock: 2027-01-03 10:00 UTC.
inline constexpr std::int64_t kTrueEpochUs = 1'799'056'800'000'000;

// Writes a station's journal from what its operator did at true times (any
// order: they are applied in time order), through the timer's own replay.
class StationJournalWriter {
  public:
    explicit StationJournalWriter(StationMachine machine, std::string ending_bib = "0300");

    void start_clock(std::int64_t true_us);
    void press(std::int64_t true_us);
    void click(std::int64_t true_us, int cell);
    void delete_time(std::int64_t true_us, int slot);

    std::string text() const;

  private:
    StationMachine machine_;
    std::string ending_bib_;
    std::vector<std::pair<std::int64_t, timer::ChangeValue>> changes_;
};

}  // namespace talvorn::testing
