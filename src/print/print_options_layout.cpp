// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_options_layout.hpp"

#include <string>

#include "platform/text_helpers.hpp"
#include "screen/attribute.hpp"

namespace talvorn::print {

namespace {

using platform::repeat_text;
using platform::spaces;
using screen::kBlackOnLightRed;
using screen::kDarkGreyOnGreen;
using screen::ScreenDescription;
using screen::text_item;

// YES at column 52 and NO at column 57 of a line, in the box colour until one is selected.
DialogRows yes_no_rows(int line, DialogTarget yes, DialogTarget no) {
    DialogRows rows;
    rows.add_target(text_item(line, 52, "YES", kDarkGreyOnGreen), yes);
    rows.add_target(text_item(line, 57, "NO", kDarkGreyOnGreen), no);
    return rows;
}

}  // namespace

std::optional<DialogTarget> DialogTable::target_at(int line, int column) const {
    for (const DialogRows* rows : {&screen, &save_as_text, &alternate_printer}) {
        if (const auto target = rows->target_at(line, column)) {
            return target;
        }
    }
    return std::nullopt;
}

DialogTable dialog_table(const PrintOptions& options) {
    const std::string side = "│";
    DialogRows rows;
    rows.add(
        text_item(5, 15, "┌─────────────── Print Page Options ──────────────┐", kDarkGreyOnGreen));
    for (int line : {6, 8, 11, 19, 21}) {
        rows.add(text_item(line, 15, side + spaces(49) + side, kDarkGreyOnGreen));
    }
    rows.add(text_item(7, 15, "│ Number of Copies: ", kDarkGreyOnGreen));
    rows.add(text_item(7, 35, "01", kBlackOnLightRed));
    rows.add(text_item(7, 37, spaces(28) + side, kDarkGreyOnGreen));
    rows.add(text_item(9, 15, "│       Save as text file on disk:  ", kDarkGreyOnGreen));
    rows.add(text_item(9, 51, spaces(7), kDarkGreyOnGreen));
    rows.add(text_item(9, 58, spaces(7) + side, kDarkGreyOnGreen));
    rows.add(
        text_item(10, 15, "│                       Filename:                 │", kDarkGreyOnGreen));
    rows.add(
        text_item(12, 15, "│                       ┌────────┐  ┌─────────┐   │", kDarkGreyOnGreen));
    rows.add(text_item(13, 15, "│ Choose Page Format:   │", kDarkGreyOnGreen));
    // Only the word is a target. The rest of the page drawn around it is plain rows, so a click on
    // "(Normal)" does nothing.
    rows.add_target(text_item(13, 40, "Portrait", kDarkGreyOnGreen), DialogTarget::Portrait);
    rows.add(text_item(13, 48, "│  │", kDarkGreyOnGreen));
    rows.add_target(text_item(13, 52, "Landscape", kDarkGreyOnGreen), DialogTarget::Landscape);
    rows.add(text_item(13, 61, "│   │", kDarkGreyOnGreen));
    rows.add(
        text_item(14, 15, "│                       │(Normal)│  │         │   │", kDarkGreyOnGreen));
    rows.add(
        text_item(15, 15, "│                       │        │  └─────────┘   │", kDarkGreyOnGreen));
    rows.add(
        text_item(16, 15, "│                       │        │                │", kDarkGreyOnGreen));
    rows.add(
        text_item(17, 15, "│                       └────────┘                │", kDarkGreyOnGreen));
    rows.add(text_item(18, 15, "│        Select Alternate Printer:  ", kDarkGreyOnGreen));
    rows.add(text_item(18, 51, spaces(7), kDarkGreyOnGreen));
    rows.add(text_item(18, 58, spaces(7) + side, kDarkGreyOnGreen));
    rows.add(text_item(20, 15, side + spaces(8), kDarkGreyOnGreen));
    rows.add_target(text_item(20, 24, " * CANCEL * ", kBlackOnLightRed), DialogTarget::Cancel);
    rows.add(text_item(20, 36, spaces(10), kDarkGreyOnGreen));
    rows.add_target(text_item(20, 46, " * GO * ", kBlackOnLightRed), DialogTarget::Go);
    rows.add(text_item(20, 54, spaces(11) + side, kDarkGreyOnGreen));
    rows.add(text_item(22, 15, "└" + repeat_text("─", 49) + "┘", kDarkGreyOnGreen));

    // Added after the fixed rows, over the same two cells as the "01" above, so that the current
    // count is what shows: 3 copies appear as "03".
    screen::ScreenItem copies = screen::numeric_field(7, 35, 2, kBlackOnLightRed);
    copies.value = options.copies_digits();
    rows.add_target(copies, DialogTarget::Copies);
    // Sixteen cells from column 49 end in column 64, just inside the right side of the box. A
    // longer name field would overwrite the frame.
    screen::ScreenItem name = screen::alphanumeric_field(10, 49, 16, kBlackOnLightRed);
    name.value = PrintOptions::padded_file_name(options.text_file_name);
    rows.add_named(name, DialogTarget::FileName);

    // The YES/NO pairs are tables of their own, so each can be redrawn without the rest of the
    // dialog.
    return DialogTable{
        std::move(rows),
        yes_no_rows(9, DialogTarget::SaveAsTextYes, DialogTarget::SaveAsTextNo),
        yes_no_rows(18, DialogTarget::AlternatePrinterYes, DialogTarget::AlternatePrinterNo),
    };
}

ScreenDescription choice_display(const DialogRows& rows,
                                 std::initializer_list<DialogTarget> choices,
                                 DialogTarget selected) {
    ScreenDescription items;
    for (const DialogTarget choice : choices) {
        // A copy is coloured, so the table keeps the unselected colour. Returning the other
        // choices too is what clears the highlight from the one selected before.
        screen::ScreenItem item = rows.row(choice).item;
        if (choice == selected) {
            item.attribute = kBlackOnLightRed;
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace talvorn::print
