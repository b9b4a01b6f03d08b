// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Floor: session, on journal, files and model. What one run holds and is
// handed, shared by the screens and the program (the state, the services, the
// calls a screen is given); it may not include screens, archive or program.

#include <cstdint>

#include "crew/station_publisher.hpp"
#include "crew/station_role.hpp"
#include "screen/screen_services.hpp"
#include "timer/journal/race_journal.hpp"
#include "timer/model/finish_corrections.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/model/race_keeper.hpp"
#include "timer/model/race_settings.hpp"
#include "timer/session/click_record.hpp"

namespace talvorn::timer {

// The program's one state, kept for the whole run.
struct ProgramState {
    explicit ProgramState(const platform::Clock& clock) : race_clock(clock) {}

    RaceSettings settings;
    RaceClock race_clock;
    FinishTable table;
    int background_colour = 7;  // used when the whole screen is cleared
    screen::MouseHandle mouse_handle = 0;
    bool mouse_present = false;
    int program_status = 0;  // status of the last platform call
    ClickRecord click;
    CorrectionHistory corrections;   // what undo can put back
    RaceJournal* journal = nullptr;  // every change of the race is written there first
    RaceKeeper* keeper = nullptr;    // the one way the race changes
    // A crew station's publisher, for the status mark; none when timing alone.
    const crew::StationPublisher* publisher = nullptr;
    crew::StationRole role = crew::StationRole::Full;
};

}  // namespace talvorn::timer
