// SPDX-License-Identifier: GPL-3.0-or-later
#include "popups/err001.hpp"

#include "popups/message_box.hpp"
#include "screen/attribute.hpp"

namespace talvorn::popups {

// Builds the error box and runs it for one message: show_message() wraps two lines in a record,
// and Err001::call() shows the box, waits for one entry, restores the screen and blanks the
// record. On the button rows the left border and its 21 blanks fill columns 13 to 34, the button
// 35 to 44, and the right side 45 to 66, so a change to one width has to be matched in the others.
BoxRows error_box_rows() {
    using screen::kBlackOnLightRed;
    using screen::kDarkGreyOnGreen;
    using screen::text_item;
    const std::string side_gap(21, ' ');
    BoxRows rows;
    rows.add(box_top_line());
    for (int line = 9; line <= 12; ++line) {
        rows.add(box_blank_line(line));
    }
    rows.add(text_item(13, 13, "│" + side_gap, kDarkGreyOnGreen));
    rows.add(text_item(13, 35, "┌────────", kBlackOnLightRed));
    rows.add(text_item(13, 44, "┐", kBlackOnLightRed));
    rows.add(text_item(13, 45, side_gap + "│", kDarkGreyOnGreen));
    rows.add(text_item(14, 13, "│" + side_gap, kDarkGreyOnGreen));
    // The button is the 10 x 3 block its frame draws; any entry acknowledges the message, a
    // click anywhere too, so the block is where the operator is shown to click.
    rows.add_target(text_item(14, 35, "│ RETURN ", kBlackOnLightRed), BoxTarget::Return,
                    screen::Region{13, 15, 35, 44});
    rows.add(text_item(14, 44, "│", kBlackOnLightRed));
    rows.add(text_item(14, 45, side_gap + "│", kDarkGreyOnGreen));
    rows.add(text_item(15, 13, "│" + side_gap, kDarkGreyOnGreen));
    rows.add(text_item(15, 35, "└", kBlackOnLightRed));
    rows.add(text_item(15, 36, "────────┘", kBlackOnLightRed));
    rows.add(text_item(15, 45, side_gap + "│", kDarkGreyOnGreen));
    rows.add(box_bottom_line());
    return rows;
}

int Err001::call(MessageRecord& message) {
    // The box is given the message before the record is cleared below; the key that ended the wait
    // is not passed on, only the restore status.
    MessageBox box(screen_, error_box_rows(), message);
    box.show();
    box.wait_for_entry();
    const int status = box.restore();
    message.clear();
    return status;
}

int show_message(screen::ScreenServices& screen, std::string_view line1, std::string_view line2) {
    MessageRecord message(line1, line2);
    return Err001(screen).call(message);
}

}  // namespace talvorn::popups
