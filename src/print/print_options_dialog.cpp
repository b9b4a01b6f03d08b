// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_options_dialog.hpp"

#include <string>

#include "platform/text_helpers.hpp"
#include "platform/typed_file_name.hpp"
#include "popups/err001.hpp"
#include "screen/attribute.hpp"

namespace talvorn::print {

namespace {

using platform::is_blank;
using platform::spaces;
using screen::kDarkGreyOnGreen;
using screen::kGreyOnBlack;
using screen::ScreenDescription;

}  // namespace

PrintOptionsDialog::PrintOptionsDialog(screen::ScreenServices& screen, PrintOptions& options,
                                       std::string_view results_file_name)
    : screen_(screen),
      options_(options),
      results_file_name_(results_file_name),
      table_(dialog_table(options)),
      // Where the dialog waits for a click: one cell in the frame's colour, so only the
      // cursor shows.
      wait_field_{screen::alphanumeric_field(11, 38, 1, kDarkGreyOnGreen)},
      saved_(kDialogFirstLine, kDialogLastLine, kDialogFirstColumn, kDialogWidth) {}

DialogOutcome PrintOptionsDialog::run() {
    saved_.save(screen_);
    screen_.display(table_.screen.items());
    // The table's screen leaves the cells for both YES/NO pairs blank and draws both page formats
    // unselected, so these calls must follow it to mark the options the caller passed in.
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
            // Each click adds one copy and wraps after the highest count: 9, 10, 1, 2. This keeps
            // the value within the two digits shown.
            options_.copies =
                options_.copies >= PrintOptions::kMostCopies ? 1 : options_.copies + 1;
            redisplay(DialogTarget::Copies, options_.copies_digits());
            break;
        case DialogTarget::SaveAsTextYes:
            // Set before the name is entered, because enter_file_name() may turn it off again.
            options_.save_as_text = true;
            show_save_as_text(true);
            enter_file_name();
            break;
        case DialogTarget::SaveAsTextNo:
            options_.save_as_text = false;
            show_save_as_text(false);
            // This blanks the stored name as well as the field, so a later YES starts from an
            // empty name.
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
    // Nothing closed the dialog, so run() goes on waiting.
    return std::nullopt;
}

void PrintOptionsDialog::enter_file_name() {
    // The name is edited in light grey on black over the field's own cells.
    screen::ScreenItem field = table_.screen.row(DialogTarget::FileName).item;
    field.attribute = kGreyOnBlack;
    field.value = PrintOptions::padded_file_name(options_.text_file_name);
    for (;;) {
        ScreenDescription entry{field};
        const screen::KeyRecord status =
            screen_.accept(entry, screen::EntryOptions{.ascii_only = true});
        std::string name = PrintOptions::padded_file_name(entry[0].value);
        if (status == screen::KeyRecord{screen::kFunctionKey, screen::kEscapeKey} ||
            is_blank(name)) {
            options_.save_as_text = false;
            show_save_as_text(false);
            show_file_name(spaces(PrintOptions::kFileNameLength));
            return;
        }
        // The same rule as the file save name's, and never the results file itself.
        const platform::TypedFileNameCheck check =
            platform::check_typed_file_name(name, results_file_name_);
        if (check == platform::TypedFileNameCheck::Ok) {
            show_file_name(name);
            return;
        }
        const platform::TypedFileNameMessage message = platform::typed_file_name_message(check);
        popups::show_message(screen_, message.line1, message.line2);
        field.value = name;  // opened again, as typed, to be mended
    }
}

void PrintOptionsDialog::show_file_name(const std::string& name) {
    options_.text_file_name = name;
    redisplay(DialogTarget::FileName, name);
}

void PrintOptionsDialog::redisplay(DialogTarget row, const std::string& value) {
    // The table is changed first because the display reads the row from it.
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
