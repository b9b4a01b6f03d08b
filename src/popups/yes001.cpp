// SPDX-License-Identifier: GPL-3.0-or-later
#include "popups/yes001.hpp"

#include "popups/message_box.hpp"
#include "screen/attribute.hpp"

namespace talvorn::popups {

// Asks a question in a framed box and turns a click or a typed letter into Y or N. The rows built
// here go into a message box, which call shows, reads in a loop until there is an answer, and then
// restores. ask_yes_no wraps this for callers that want a bool.
BoxRows question_box_rows() {
    BoxRows rows;
    rows.add(box_top_line());
    for (int line = 9; line <= 15; ++line) {
        rows.add(box_blank_line(line));
    }
    rows.add_target(screen::text_item(14, 31, "* YES *", screen::kBlackOnLightRed), BoxTarget::Yes);
    rows.add_target(screen::text_item(14, 44, "* NO *", screen::kBlackOnLightRed), BoxTarget::No);
    rows.add(box_bottom_line());
    return rows;
}

int Yes001::call(MessageRecord& message, char& answer) {
    MessageBox box(screen_, question_box_rows(), message);
    box.show();
    for (;;) {
        const screen::KeyRecord status = box.wait_for_entry(true);
        // Taken before the status is looked at, because taking it also blanks the field: a
        // rejected letter is gone before the next entry.
        const char typed = box.take_typed_character();
        if (status == screen::KeyRecord{screen::kNormalEnd, 1}) {
            // A typed key answers only when it is Y or N.
            if (typed == 'Y' || typed == 'y') {
                answer = 'Y';
                break;
            }
            if (typed == 'N' || typed == 'n') {
                answer = 'N';
                break;
            }
            continue;
        }
        const auto button = box.target_at_last_mouse_event();
        // Off the buttons the target is nullopt, which equals neither value, so the loop waits for
        // another entry.
        if (button == BoxTarget::Yes || button == BoxTarget::No) {
            answer = button == BoxTarget::Yes ? 'Y' : 'N';
            break;
        }
    }
    const int status = box.restore();
    message.clear();
    return status;
}

bool ask_yes_no(screen::ScreenServices& screen, std::string_view line1, std::string_view line2) {
    MessageRecord message(line1, line2);
    char answer = ' ';
    Yes001(screen).call(message, answer);
    return answer == 'Y';
}

}  // namespace talvorn::popups
