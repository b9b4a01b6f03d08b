// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/setup_screen_layout.hpp"

#include <cassert>
#include <string>

#include "screen/attribute.hpp"
#include "timer/race_settings_rules.hpp"

namespace talvorn::timer {

// Returns the set-up screen as a plain list of items in drawing order, with no click targets
// attached. The fixed rows come first, then the four fields, then the two location choices, and
// later items cover the marks beneath them. Positions in the list matter as well: the two asserts
// tie the lengths to kSetupStaticItemCount and kSetupItemCount, so adding or removing a row means
// changing those constants too.
screen::ScreenDescription setup_screen_items() {
    using namespace screen;
    ScreenDescription items;
    items.push_back(text_item(2, 4, "┌" + repeat_text("─", 72) + "┐", kGreyOnBlack));
    // Each box line first as its frame and blank interior, so the box stays
    // black on the grey screen between and after the texts.
    for (int line = 3; line <= 19; ++line) {
        // The frame bars stand in columns 4 and 77 with 72 blanks between them, matching the
        // dashes above and below.
        items.push_back(text_item(line, 4, "│" + std::string(72, ' ') + "│", kGreyOnBlack));
    }
    items.push_back(text_item(20, 4, "└" + repeat_text("─", 72) + "┘", kGreyOnBlack));

    // The instruction block.
    items.push_back(text_item(3, 7, "This program will function as a timer for", kGreyOnBlack));
    items.push_back(text_on_same_line(49, "your race. On the following", kGreyOnBlack));
    items.push_back(text_item(4, 7, "screen:", kGreyOnBlack));
    items.push_back(text_item(6, 7, "  1.  Start The Clock", kGreyOnBlack));
    items.push_back(
        text_item(7, 7, "  2.  Press SPACE to record a time when a runner crosses", kGreyOnBlack));
    items.push_back(
        text_item(8, 7, "  3.  Click on a Bib number to record the runner's number", kGreyOnBlack));
    items.push_back(text_item(
        9, 7, "      (Or Unk1, Unk2, etc when a unknown group of runners cross)", kGreyOnBlack));
    items.push_back(text_item(
        10, 7, "  4.  Click on a runner or time in Results to remove an error ", kGreyOnBlack));

    // Labels and marks.
    items.push_back(text_item(14, 71, "####", kGreyOnBlack));
    items.push_back(text_item(15, 6, "Race Name(Optional):", kGreyOnBlack));
    items.push_back(text_on_same_line(50, "Starting Bib Number:", kGreyOnBlack));
    items.push_back(text_item(16, 11, "File Save Name: ", kGreyOnBlack));
    items.push_back(text_on_same_line(50, "  Ending Bib Number:", kGreyOnBlack));
    items.push_back(text_item(17, 12, "File Location: ", kGreyOnBlack));
    items.push_back(text_item(15, 27, std::string(20, '^'), kGreyOnBlack));
    items.push_back(text_item(16, 27, "^", kGreyOnBlack));
    items.push_back(text_on_same_line(46, "^", kGreyOnBlack));
    items.push_back(text_item(17, 27, "^", kGreyOnBlack));
    items.push_back(text_item(19, 21, " * QUIT * ", kBlackOnLightRed));
    items.push_back(text_on_same_line(50, " * OK * ", kBlackOnLightRed));
    // The box gives 19 rows, the instructions 8, the labels and marks 10 and the buttons 2, which
    // makes 39. The check is gone when NDEBUG is defined.
    assert(items.size() == kSetupStaticItemCount);

    const auto name_length = static_cast<int>(kNameFieldLength);
    const auto bib_length = static_cast<int>(kBibLength);
    items.push_back(alphanumeric_field(15, 27, name_length, kGreyOnBlack));
    items.push_back(alphanumeric_field(16, 27, name_length, kGreyOnBlack));
    items.push_back(numeric_field(15, 71, bib_length, kGreyOnBlack));
    items.push_back(numeric_field(16, 71, bib_length, kGreyOnBlack));
    // Covers the mark at column 27 and ends at 43, one blank before Diskette.
    items.push_back(text_item(17, 27, "Current Directory", kGreyOnBlack));
    items.push_back(text_item(17, 45, "Diskette", kGreyOnBlack));
    // Four fields and two choices bring the 39 fixed rows to 45.
    assert(items.size() == kSetupItemCount);
    return items;
}

}  // namespace talvorn::timer
