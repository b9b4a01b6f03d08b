#include "print/print_options_dialog.hpp"

#include <string>

#include "screen/attribute.hpp"
#include "screen/text_helpers.hpp"

namespace talvorn::print {

namespace {

using screen::is_blank;
using screen::kBlackOnLightRed;
using screen::kDarkGreyOnGreen;
using screen::kGreyOnBlack;
using screen::repeat_text;
using screen::ScreenDescription;
using screen::spaces;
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

    screen::ScreenItem copies = screen::numeric_field(7, 35, 2, kBlackOnLightRed);
    copies.value = options.copies_digits();
    rows.add_target(copies, DialogTarget::Copies);
    screen::ScreenItem name = screen::alphanumeric_field(10, 49, 16, kBlackOnLightRed);
    name.value = PrintOptions::padded_file_name(options.text_file_name);
    rows.add_named(name, DialogTarget::FileName);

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
        screen::ScreenItem item = rows.row(choice).item;
        if (choice == selected) {
            item.attribute = kBlackOnLightRed;
        }
        items.push_back(item);
    }
    return items;
}

PrintOptionsDialog::PrintOptionsDialog(screen::ScreenServices& screen, PrintOptions& options)
    : screen_(screen),
      options_(options),
      table_(dialog_table(options)),
      // Where the dialog waits for a click: one cell in the frame's colour, so only the
      // cursor shows.
      wait_field_{screen::alphanumeric_field(11, 38, 1, kDarkGreyOnGreen)},
      saved_(kDialogFirstLine, kDialogLastLine, kDialogFirstColumn, kDialogWidth) {}

DialogOutcome PrintOptionsDialog::run() {
    saved_.save(screen_);
    screen_.display(table_.screen.items());
    show_save_as_text(options_.save_as_text);
    show_alternate_printer(options_.alternate_printer);
    show_page_format(options_.page_format);

    std::optional<DialogOutcome> outcome;
    while (!outcome) {
        // A typed character ends the wait at once and is wiped before the next one.
        wait_field_[0].value.assign(1, ' ');
        const screen::KeyRecord status =
            screen_.accept(wait_field_, screen::EntryOptions{.end_when_full = true});
        if (status == screen::KeyRecord{screen::kEditingKey, screen::kEditMouseClick}) {
            const screen::MousePosition at = screen_.last_mouse_event_position();
            if (const auto target = table_.target_at(at.row + 1, at.column + 1)) {
                outcome = act_on(*target);
            }
        } else if (status == screen::KeyRecord{screen::kFunctionKey, screen::kEscapeKey}) {
            options_.cancelled = true;
            outcome = DialogOutcome::Escape;
        }
    }
    saved_.restore(screen_);
    return *outcome;
}

std::optional<DialogOutcome> PrintOptionsDialog::act_on(DialogTarget target) {
    switch (target) {
        case DialogTarget::Copies:
            options_.copies =
                options_.copies >= PrintOptions::kMostCopies ? 1 : options_.copies + 1;
            redisplay(DialogTarget::Copies, options_.copies_digits());
            break;
        case DialogTarget::SaveAsTextYes:
            options_.save_as_text = true;
            show_save_as_text(true);
            enter_file_name();
            break;
        case DialogTarget::SaveAsTextNo:
            options_.save_as_text = false;
            show_save_as_text(false);
            show_file_name(spaces(PrintOptions::kFileNameLength));
            break;
        case DialogTarget::Portrait:
        case DialogTarget::Landscape:
            options_.page_format =
                target == DialogTarget::Landscape ? PageFormat::Landscape : PageFormat::Portrait;
            show_page_format(options_.page_format);
            break;
        case DialogTarget::AlternatePrinterYes:
        case DialogTarget::AlternatePrinterNo:
            options_.alternate_printer = target == DialogTarget::AlternatePrinterYes;
            show_alternate_printer(options_.alternate_printer);
            break;
        case DialogTarget::Go:
            return DialogOutcome::Go;
        case DialogTarget::Cancel:
            options_.cancelled = true;
            return DialogOutcome::Cancel;
        case DialogTarget::FileName:
            break;  // the field is only redrawn, never clicked
    }
    return std::nullopt;
}

void PrintOptionsDialog::enter_file_name() {
    // The name is edited in light grey on black over the field's own cells.
    screen::ScreenItem field = table_.screen.row(DialogTarget::FileName).item;
    field.attribute = kGreyOnBlack;
    field.value = PrintOptions::padded_file_name(options_.text_file_name);
    ScreenDescription entry{field};
    const screen::KeyRecord status = screen_.accept(entry);
    std::string name = PrintOptions::padded_file_name(entry[0].value);
    if (status == screen::KeyRecord{screen::kFunctionKey, screen::kEscapeKey} || is_blank(name)) {
        options_.save_as_text = false;
        name = spaces(PrintOptions::kFileNameLength);
        show_save_as_text(false);
    }
    show_file_name(name);
}

void PrintOptionsDialog::show_file_name(const std::string& name) {
    options_.text_file_name = name;
    redisplay(DialogTarget::FileName, name);
}

void PrintOptionsDialog::redisplay(DialogTarget row, const std::string& value) {
    table_.screen.row(row).item.value = value;
    screen_.display_range(table_.screen.items(), table_.screen.index_of(row), 1);
}

void PrintOptionsDialog::show_save_as_text(bool yes) {
    screen_.display(choice_display(table_.save_as_text,
                                   {DialogTarget::SaveAsTextYes, DialogTarget::SaveAsTextNo},
                                   yes ? DialogTarget::SaveAsTextYes : DialogTarget::SaveAsTextNo));
}

void PrintOptionsDialog::show_alternate_printer(bool yes) {
    screen_.display(
        choice_display(table_.alternate_printer,
                       {DialogTarget::AlternatePrinterYes, DialogTarget::AlternatePrinterNo},
                       yes ? DialogTarget::AlternatePrinterYes : DialogTarget::AlternatePrinterNo));
}

void PrintOptionsDialog::show_page_format(PageFormat format) {
    screen_.display(choice_display(
        table_.screen, {DialogTarget::Portrait, DialogTarget::Landscape},
        format == PageFormat::Landscape ? DialogTarget::Landscape : DialogTarget::Portrait));
}

}  // namespace talvorn::print
