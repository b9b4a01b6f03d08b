// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <optional>

#include "print/print_storage.hpp"
#include "screen/screen_description.hpp"
#include "screen/screen_table.hpp"

namespace talvorn::print {

// What a row of the dialog is for: the click targets, and the file name field it redraws.
enum class DialogTarget {
    Copies,
    SaveAsTextYes,
    SaveAsTextNo,
    Portrait,
    Landscape,
    AlternatePrinterYes,
    AlternatePrinterNo,
    Go,
    Cancel,
    FileName,
};

using DialogRows = screen::ScreenTable<DialogTarget>;

// The dialog's rows: what it draws, in which colour, and what a click on them does.
struct DialogTable {
    // The dialog screen as first displayed, with the copies value and the text file name in
    // its two fields (the last two rows). Portrait and Landscape are its page-format choice.
    DialogRows screen;
    // YES and NO of "Save as text file on disk" and of "Select Alternate Printer", drawn over
    // the room the screen leaves for them.
    DialogRows save_as_text;
    DialogRows alternate_printer;

    // The target under a 1-based line and column; nullopt anywhere else.
    std::optional<DialogTarget> target_at(int line, int column) const;
};

DialogTable dialog_table(const PrintOptions& options);

// A choice as shown over the dialog: the rows named in `choices`, `selected` in black on
// light red and the others in their own colour.
screen::ScreenDescription choice_display(const DialogRows& rows,
                                         std::initializer_list<DialogTarget> choices,
                                         DialogTarget selected);

// The area the dialog covers and puts back: lines 5 to 22, columns 15 to 66.
inline constexpr int kDialogFirstLine = 5;
inline constexpr int kDialogLastLine = 22;
inline constexpr int kDialogFirstColumn = 15;
inline constexpr int kDialogWidth = 52;

}  // namespace talvorn::print
