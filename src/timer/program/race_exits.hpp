// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/files/save_results.hpp"
#include "timer/session/program_services.hpp"
#include "timer/session/program_state.hpp"

namespace talvorn::timer {

// Saves the results with no pop-up (a termination: nobody is left to answer).
SaveOutcome save_quietly(ProgramServices& services, const ProgramState& state, SaveMode mode);

// Saves the results and shows the outcome's message, if any, through ERR001.
SaveOutcome save_and_report(ProgramServices& services, const ProgramState& state, SaveMode mode);

// Whether slot 1 holds a time or a bib: exactly when anything is left recorded.
bool race_has_records(const ProgramState& state);

// ESC-EXIT and Escape: saves silently when anything is recorded (and once
// more, silently, when a SPACE under a failure message added a finish). True when
// the program may end; false when the save failed, so the race stays on screen.
bool run_exit_flow(ProgramServices& services, ProgramState& state);

// Restart: asks "SAVE CURRENT FILE?" and saves on yes (and once more,
// silently, when a SPACE under the message added a finish). True when the set-up
// screen may follow; false when the save failed, so the race stays on screen.
bool run_restart_flow(ProgramServices& services, ProgramState& state);

}  // namespace talvorn::timer
