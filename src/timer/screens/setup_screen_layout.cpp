// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/setup_screen_layout.hpp"

#include <string>

#include "platform/text_helpers.hpp"
#include "screen/attribute.hpp"
#include "timer/model/race_settings_rules.hpp"

namespace talvorn::timer {

SetupTable setup_screen_table() {
    using namespace screen;
    using platform::repeat_text;
    SetupTable items;
    items.add(text_item(2, 4, "┌" + repeat_text("─", 72) + "┐", kGreyOnBlack));
    // Each box line first as its frame and blank interior, so the box stays
    // black on the grey screen between and after the texts.
    for (int line = 3; line <= 19; ++line) {
        items.add(text_item(line, 4, "│" + std::string(72, ' ') + "│", kGreyOnBlack));
    }
    items.add(text_item(20, 4, "└" + repeat_text("─", 72) + "┘", kGreyOnBlack));

    // The instruction block.
    items.add(text_item(3, 7, "This program will function as a timer for", kGreyOnBlack));
    items.add(text_on_same_line(49, "your race. On the following", kGreyOnBlack));
    items.add(text_item(4, 7, "screen:", kGreyOnBlack));
    items.add(text_item(6, 7, "  1.  Start The Clock", kGreyOnBlack));
    items.add(
        text_item(7, 7, "  2.  Press SPACE to record a time when a runner crosses", kGreyOnBlack));
    items.add(
        text_item(8, 7, "  3.  Click on a Bib number to record the runner's number", kGreyOnBlack));
    items.add(text_item(9, 7, "      (Or Unk1, Unk2, etc when a unknown group of runners cross)",
                        kGreyOnBlack));
    items.add(text_item(10, 7, "  4.  Click on a runner or time in Results to remove an error ",
                        kGreyOnBlack));

    // Labels and marks.
    items.add(text_item(14, 71, "####", kGreyOnBlack));
    items.add(text_item(15, 6, "Race Name(Optional):", kGreyOnBlack));
    items.add(text_on_same_line(50, "Starting Bib Number:", kGreyOnBlack));
    items.add(text_item(16, 11, "File Save Name: ", kGreyOnBlack));
    items.add(text_on_same_line(50, "  Ending Bib Number:", kGreyOnBlack));
    items.add(text_item(17, 12, "File Location: ", kGreyOnBlack));
    items.add(text_item(15, 27, std::string(20, '^'), kGreyOnBlack));
    items.add(text_item(16, 27, "^", kGreyOnBlack));
    items.add(text_on_same_line(46, "^", kGreyOnBlack));
    items.add(text_item(17, 27, "^", kGreyOnBlack));
    items.add_target(text_item(19, 21, " * QUIT * ", kBlackOnLightRed), SetupTarget::Quit);
    items.add_target(text_item(19, 50, " * OK * ", kBlackOnLightRed), SetupTarget::Ok);

    const auto name_length = static_cast<int>(kNameFieldLength);
    const auto bib_length = static_cast<int>(kBibLength);
    items.add_target(alphanumeric_field(15, 27, name_length, kGreyOnBlack), SetupTarget::RaceName);
    items.add_target(alphanumeric_field(16, 27, name_length, kGreyOnBlack),
                     SetupTarget::FileSaveName);
    items.add_target(numeric_field(15, 71, bib_length, kGreyOnBlack), SetupTarget::StartingBib);
    items.add_target(numeric_field(16, 71, bib_length, kGreyOnBlack), SetupTarget::EndingBib);
    items.add_target(text_item(17, 27, "Current Directory", kGreyOnBlack),
                     SetupTarget::CurrentDirectory);
    items.add_target(text_item(17, 45, "Diskette", kGreyOnBlack), SetupTarget::Diskette);
    return items;
}

std::size_t setup_static_item_count(const SetupTable& table) {
    // The index equals the number of rows ahead: 19 for the box, 8 of instructions, 10 labels and
    // marks and 2 buttons give 39.
    return table.index_of(SetupTarget::RaceName);
}

}  // namespace talvorn::timer
