#include "popups/err001.hpp"

#include "popups/message_box.hpp"
#include "screen/attribute.hpp"

namespace talvorn::popups {

namespace {

screen::ScreenDescription error_box_items() {
    using screen::kBlackOnLightRed;
    using screen::kDarkGreyOnGreen;
    using screen::text_item;
    const std::string side_gap(21, ' ');
    screen::ScreenDescription items;
    items.push_back(box_top_line());
    for (int line = 9; line <= 12; ++line) {
        items.push_back(box_blank_line(line));
    }
    items.push_back(text_item(13, 13, "│" + side_gap, kDarkGreyOnGreen));
    items.push_back(text_item(13, 35, "┌────────", kBlackOnLightRed));
    items.push_back(text_item(13, 44, "┐", kBlackOnLightRed));
    items.push_back(text_item(13, 45, side_gap + "│", kDarkGreyOnGreen));
    items.push_back(text_item(14, 13, "│" + side_gap, kDarkGreyOnGreen));
    items.push_back(text_item(14, 35, "│ RETURN ", kBlackOnLightRed));
    items.push_back(text_item(14, 44, "│", kBlackOnLightRed));
    items.push_back(text_item(14, 45, side_gap + "│", kDarkGreyOnGreen));
    items.push_back(text_item(15, 13, "│" + side_gap, kDarkGreyOnGreen));
    items.push_back(text_item(15, 35, "└", kBlackOnLightRed));
    items.push_back(text_item(15, 36, "────────┘", kBlackOnLightRed));
    items.push_back(text_item(15, 45, side_gap + "│", kDarkGreyOnGreen));
    items.push_back(box_bottom_line());
    return items;
}

}  // namespace

int Err001::call(MessageRecord& message) {
    MessageBox box(screen_, error_box_items(), message);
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
