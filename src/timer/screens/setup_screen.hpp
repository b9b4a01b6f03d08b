// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "screen/screen_services.hpp"
#include "timer/model/race_settings_rules.hpp"
#include "timer/screens/mouse_poll.hpp"
#include "timer/screens/setup_screen_layout.hpp"
#include "timer/session/program_services.hpp"
#include "timer/session/program_state.hpp"

namespace talvorn::timer {

enum class SetupOutcome { StartRace, Quit };

// The first screen: instructions and the race settings. A click opens a
// field, chooses the file location, starts the race (OK) or ends the program
// (QUIT); Escape also ends it. The settings live in the program state, so
// after a restart the screen shows what the operator last entered.
class SetupScreen {
  public:
    SetupScreen(ProgramServices& services, ProgramState& state);

    SetupOutcome run();

  private:
    enum class Field { RaceName, FileSaveName, StartingBib, EndingBib };

    // How the last field input of an action ended, and in which field.
    struct FieldEnd {
        Field field;
        screen::KeyRecord status;
    };

    void draw();
    void draw_location_choice();
    std::optional<SetupOutcome> pass();
    std::optional<SetupOutcome> dispatch(SetupTarget target);
    std::optional<SetupOutcome> ok();

    FieldEnd name_input(Field field);
    FieldEnd starting_bib_input();
    FieldEnd ending_bib_input();
    // One field open until a field-done status; returns that status.
    screen::KeyRecord field_input(Field field);
    void follow_click_that_ended(const FieldEnd& end);

    std::string field_value(Field field) const;
    void store(Field field, const std::string& value);
    std::size_t item_of(Field field) const;
    void show_range_message();
    void show_file_name_message(FileNameCheck check);
    void hand_over_for_new_race();

    ProgramState& state_;
    screen::ScreenServices& screen_;
    SetupTable table_;
    screen::ScreenDescription items_;
    // A click that ended a field input, to be acted on before the next poll.
    std::optional<ClickRecord> pending_click_;
};

}  // namespace talvorn::timer
