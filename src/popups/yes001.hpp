// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "popups/message_box.hpp"
#include "popups/message_record.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::popups {

// `YES001`: asks a two-line question in a framed box with "* YES *" and
// "* NO *"; returns only with "Y" or "N" in the answer character. A click on
// a button answers; so does a typed Y or N (either case), so the question
// can be answered without a mouse. Make one per use.
class Yes001 {
  public:
    explicit Yes001(screen::ScreenServices& screen) : screen_(screen) {}

    // Returns the status of the screen restore.
    int call(MessageRecord& message, char& answer);

  private:
    screen::ScreenServices& screen_;
};

// The box's rows: the frame, "* YES *" and "* NO *".
BoxRows question_box_rows();

// Asks one question through a fresh `YES001`; true for "Y".
bool ask_yes_no(screen::ScreenServices& screen, std::string_view line1,
                std::string_view line2 = {});

}  // namespace talvorn::popups
