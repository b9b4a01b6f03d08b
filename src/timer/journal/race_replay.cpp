// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/race_replay.hpp"

#include "timer/journal/journal_encoding.hpp"
#include "timer/model/race_settings_rules.hpp"

namespace talvorn::timer {

// Rebuilds a race by running each change through the keeper, keeping a journal line for it and
// counting it; finish then copies the race and adds the clock's state to the copy.
RaceReplay::RaceReplay()
    : clock_(frame_),
      keeper_(RaceModel{race_.settings, race_.table, clock_, race_.corrections}, frame_, nullptr) {}

ChangeEffects RaceReplay::apply(RaceChange& change, std::optional<std::string> line) {
    const ChangeEffects effects = keeper_.apply(change);
    // The keeper has filled in the settled fields by now, so change_line must come after it.
    race_.lines.push_back(line ? std::move(*line) : change_line(change));
    ++race_.entries;
    return effects;
}

ReplayedRace RaceReplay::finish() {
    ReplayedRace out = race_;
    out.clock.running = clock_.running();
    out.clock.reading = clock_.read();
    out.clock.base_tenths = clock_.base_tenths();
    out.clock.start_us = clock_.start_us();
    return out;
}

bool settings_pass_setup_checks(const RaceSettings& s) {
    return check_race_settings(s) == SettingsCheck::Ok;
}

}  // namespace talvorn::timer
