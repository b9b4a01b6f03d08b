// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "popups/message_box.hpp"
#include "popups/message_record.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::popups {

// `ERR001`: shows a two-line message in a framed box with a RETURN button,
// waits for one entry (Enter, an enabled key, or a click anywhere), puts the
// screen back and blanks the message record. Make one per use.
class Err001 {
  public:
    explicit Err001(screen::ScreenServices& screen) : screen_(screen) {}

    // Returns the status of the screen restore.
    int call(MessageRecord& message);

  private:
    screen::ScreenServices& screen_;
};

// The box's rows: the frame, and the RETURN button.
BoxRows error_box_rows();

// Shows one message through a fresh `ERR001`.
int show_message(screen::ScreenServices& screen, std::string_view line1,
                 std::string_view line2 = {});

}  // namespace talvorn::popups
