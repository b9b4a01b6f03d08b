// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Floor: screens, on session, journal, files and model. The set-up and timing
// screens; what they need of the program comes to them through session/, so
// they never include archive or program.

#include <cstdint>
#include <optional>
#include <string>

#include "timer/model/race_change.hpp"
#include "timer/screens/timing_screen_layout.hpp"
#include "timer/screens/typed_bib.hpp"
#include "timer/session/program_services.hpp"
#include "timer/session/program_state.hpp"
#include "timer/session/race_exit_calls.hpp"

namespace talvorn::timer {

enum class TimingOutcome { Exit, Restart };

// The operator's console while a race is timed: one loop advances the clock,
// polls the mouse and then the keyboard, and sends each click to the first
// region of the click table that it hits. Clicks and keys that change the
// race become race changes, stamped with their arrival, and go to the
// program's RaceKeeper; this screen only draws what they did.
class TimingScreen {
  public:
    // SAVE, EXIT and RESTART start the program's flows through `exits`.
    TimingScreen(ProgramServices& services, ProgramState& state, RaceExitCalls exits);

    TimingOutcome run();

  private:
    void enter();
    // One pass of the loop; returns an outcome when the screen is left.
    std::optional<TimingOutcome> pass();
    std::optional<TimingOutcome> dispatch(TimingTarget target);
    // A change the click or key asked for, stamped with its arrival.
    void change(std::optional<ChangeValue> value, std::int64_t stamp_us);
    void draw(const ChangeEffects& effects);
    void draw_clock_fields();
    // A SPACE that arrived while a pop-up or dialog was over this screen.
    void handle_space_under_modal(std::int64_t stamp_us);
    void redraw_after_modal();
    void note_journal();
    void draw_journal_line_if_changed();
    void show_page(const TableEffects& effects);
    std::optional<std::int64_t> next_clock_change() const;
    void advance_clock();
    // A crew station's mark, drawn again when what it says has changed.
    void refresh_crew_mark();
    // A bibs station's typed entry; true when the key was one of its own.
    bool type_bib(const screen::KeyRecord& key, std::int64_t stamp_us);

    ProgramServices& services_;
    ProgramState& state_;
    screen::ScreenServices& screen_;
    bool times_column_stale_ = false;
    std::string journal_line_;  // what the journal line shows now
    TypedBib typed_bib_;
    std::string drawn_mark_;
    RaceExitCalls exits_;
};

}  // namespace talvorn::timer
