// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Floor: model, the timer's bottom floor. The race's values: the clock, the
// finish table and its records, the settings, changes as values, the bib
// grid's layout and the click rule. It includes nothing else of the timer and
// knows no screen, file or journal; every floor above may use it.

#include "platform/clock.hpp"
#include "timer/model/finish_corrections.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_change.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::timer {

// Where RaceKeeper writes each change before applying it. write() returns
// once the change is on disk (or has failed: the journal tells the operator).
class ChangeJournal {
  public:
    virtual ~ChangeJournal() = default;
    virtual bool write(const RaceChange& change) = 0;
};

// The parts of the program's state that race changes change.
struct RaceModel {
    RaceSettings& settings;
    FinishTable& table;
    RaceClock& clock;
    CorrectionHistory& corrections;
};

// What a change did, for the screen to draw.
struct ChangeEffects {
    TableEffects table;
    bool clock = false;     // the clock fields
    bool changed = false;   // the race changed (and was journalled)
    bool new_race = false;  // NewRace, Restart: the state was reset
};

// The one way a race changes. apply() works the change out on a copy of the
// race, writes it to the journal and waits until it is on disk, and only then
// puts the copy in place and returns what to draw: nothing of a change is
// shown before its journal line is synced. A change that changes nothing
// (a click on an empty cell) is not journalled; a SPACE always is, so that
// recovery knows which keys the program took. Without a journal (recovery
// replaying one) the same function applies changes and writes nothing.
class RaceKeeper {
  public:
    RaceKeeper(RaceModel model, const platform::Clock& clock, ChangeJournal* journal);

    // Settles the change in place (the time a SPACE recorded, the bib a click
    // assigned), journals it, applies it.
    ChangeEffects apply(RaceChange& change);
    ChangeEffects apply(RaceChange&& change) { return apply(change); }

  private:
    RaceModel model_;
    const platform::Clock& clock_;
    ChangeJournal* journal_;
};

// The wall clock at a monotonic instant, by the clock's own pairing of the two.
std::int64_t wall_clock_at(const platform::Clock& clock, std::int64_t stamp_us);

}  // namespace talvorn::timer
