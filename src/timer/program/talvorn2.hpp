// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Floor: program, the top floor: it may include every floor of the timer, and
// no floor includes it. Start-up and shutdown, the command line, which screen
// follows which.

#include <memory>
#include <string_view>

#include "platform/journal_store.hpp"
#include "timer/journal/journal_reading.hpp"
#include "timer/program/crew_link.hpp"
#include "timer/screens/setup_screen.hpp"
#include "timer/session/program_services.hpp"
#include "timer/session/program_state.hpp"
#include "timer/session/race_exit_calls.hpp"

namespace talvorn::timer {

// `TALVORN2`, the race timer's main program: start-up, the set-up entry, the
// two screens and shutdown. Returns the program's exit status.
class Talvorn2 {
  public:
    explicit Talvorn2(ProgramServices& services);

    int run();
    const ProgramState& state() const { return state_; }

  private:
    void start_up();
    void apply_key_settings();
    void start_mouse();
    // Shows the set-up screen; OK leads on to the timing screen.
    SetupOutcome set_up_entry();
    // Takes the state directory's lock (false: another copy runs, or no lock
    // can be had, and the operator was told) and moves aside a journal name
    // that holds no file.
    bool claim_state_directory();
    // An unfinished journal from a run that did not end: offers to rebuild
    // its race. True when the recovered race is to be timed on.
    bool offer_recovery();
    // A journal that cannot be offered: kept in the archive, and said so.
    void leave_race();
    // What the timing screen's SAVE, EXIT and RESTART run.
    RaceExitCalls race_exit_calls();
    void take_up(const ReplayedRace& race);
    void set_aside(std::string_view line1);
    void show_journal_warning();
    void shut_down();

    ProgramServices& services_;
    screen::ScreenServices& screen_;
    ProgramState state_;
    platform::JournalStore journal_store_;
    RaceJournal journal_;
    RaceKeeper keeper_;
    std::unique_ptr<CrewLinkOfRun> crew_;  // after the journal: it ends first
};

}  // namespace talvorn::timer
