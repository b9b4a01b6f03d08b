// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "timer/journal/journal_reading.hpp"
#include "timer/model/race_change.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/model/race_keeper.hpp"

namespace talvorn::timer {

// A race being rebuilt from a journal: each change goes through
// RaceKeeper::apply, as it did in the run that wrote it, with no journal.
// Stamps are the journal's own: the clock runs in the journal's time frame.
class RaceReplay {
  public:
    RaceReplay();
    RaceReplay(const RaceReplay&) = delete;
    RaceReplay& operator=(const RaceReplay&) = delete;

    ReplayedRace& race() { return race_; }
    const RaceClock& clock() const { return clock_; }
    // Applies a change; the new journal keeps `line` for it, or the change
    // as settled when none is given.
    ChangeEffects apply(RaceChange& change, std::optional<std::string> line = std::nullopt);
    // The race with its clock as the replay left it.
    ReplayedRace finish();

  private:
    platform::ManualClock frame_;  // never read for a stamp: every change carries its own
    ReplayedRace race_;
    RaceClock clock_;
    RaceKeeper keeper_;
};

// The same checks the set-up screen makes before a race starts.
bool settings_pass_setup_checks(const RaceSettings& settings);

}  // namespace talvorn::timer
