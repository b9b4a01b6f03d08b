#include "popups/yes001.hpp"

#include "popups/message_box.hpp"
#include "screen/attribute.hpp"

namespace talvorn::popups {

namespace {

screen::ScreenDescription question_box_items() {
    screen::ScreenDescription items;
    items.push_back(box_top_line());
    for (int line = 9; line <= 15; ++line) {
        items.push_back(box_blank_line(line));
    }
    items.push_back(screen::text_item(14, 31, "* YES *", screen::kBlackOnLightRed));
    items.push_back(screen::text_item(14, 44, "* NO *", screen::kBlackOnLightRed));
    items.push_back(box_bottom_line());
    return items;
}

char answer_at(screen::MousePosition at) {
    const int line = at.row + 1;
    const int column = at.column + 1;
    if (line == 14 && column >= 31 && column <= 37) {
        return 'Y';
    }
    if (line == 14 && column >= 44 && column <= 49) {
        return 'N';
    }
    return ' ';
}

}  // namespace

int Yes001::call(MessageRecord& message, char& answer) {
    MessageBox box(screen_, question_box_items(), message);
    box.show();
    for (;;) {
        const screen::KeyRecord status = box.wait_for_entry(true);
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
        const char chosen = answer_at(screen_.last_mouse_event_position());
        if (chosen != ' ') {
            answer = chosen;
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
