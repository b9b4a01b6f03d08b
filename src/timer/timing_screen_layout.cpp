// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/timing_screen_layout.hpp"

#include <string>

#include "screen/attribute.hpp"

namespace talvorn::timer {

// The order is part of the contract, because the header finds the clock fields by index. Before
// them come 9 clock and heading texts, 10 panel rows, 5 Unk labels, 2 closing rows and 6 buttons,
// 32 in all, so the fields stand at 32 and 33. An item added or removed above them means changing
// both constants.
screen::ScreenDescription timing_screen_items() {
    using namespace screen;
    ScreenDescription items;
    items.push_back(text_item(2, 65, "┌──────────┐", kDarkGreyOnGreen));
    items.push_back(text_item(3, 65, "│   Clock  │", kDarkGreyOnGreen));
    items.push_back(text_item(4, 65, "│  ^^:^^.^ │", kDarkGreyOnGreen));
    items.push_back(text_item(5, 65, "├─────┬────┤", kDarkGreyOnGreen));
    items.push_back(text_item(6, 65, "│START│STOP│", kDarkGreyOnGreen));
    items.push_back(text_item(7, 65, "└─────┴────┘", kDarkGreyOnGreen));
    items.push_back(text_item(9, 59, "┌────────────────────┐", kWhiteOnGreen));
    items.push_back(text_item(10, 59, "│      RESULTS       │", kWhiteOnGreen));
    items.push_back(text_item(11, 59, "│     Times   BIB #s │", kWhiteOnGreen));
    for (int line = 12; line <= 21; ++line) {
        items.push_back(text_item(line, 59, "│" + std::string(20, ' ') + "│", kWhiteOnGreen));
    }
    for (int n = 1; n <= 5; ++n) {
        items.push_back(text_item(18 + n, 54, "Unk" + std::to_string(n), kGreyOnBlack));
    }
    items.push_back(text_item(22, 59, "│(rt-del,left-chg #s)│", kWhiteOnGreen));
    items.push_back(text_item(23, 59, "└────────────────────┘", kWhiteOnGreen));
    items.push_back(text_item(24, 54, "PgUp", kBlackOnLightRed));
    items.push_back(text_item(24, 62, "*Save*", kBlackOnLightRed));
    items.push_back(text_item(24, 71, "Restart", kDarkGreyOnGreen));
    items.push_back(text_item(25, 54, "PgDn", kBlackOnLightRed));
    items.push_back(text_item(25, 61, "*Print*", kGreyOnBlack));
    // ESC-EXIT has no colour of its own: the screen's default light grey on black.
    items.push_back(text_item(25, 71, "ESC-EXIT", kGreyOnBlack));
    // These cover the "^" marks of the clock box, so they must come after it.
    items.push_back(text_item(4, 68, "00", kBlackOnLightRed));
    items.push_back(text_item(4, 71, "00.0", kBlackOnLightRed));
    return items;
}

}  // namespace talvorn::timer
