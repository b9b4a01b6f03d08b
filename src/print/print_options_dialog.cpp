#include "print/print_options_dialog.hpp"

#include <string>

#include "screen/attribute.hpp"

namespace talvorn::print {

namespace {

using screen::kBlackOnLightRed;
using screen::kDarkGreyOnGreen;
using screen::kGreyOnBlack;
using screen::ScreenDescription;
using screen::text_item;

std::string repeat(std::string_view utf8, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += utf8;
    }
    return out;
}

std::string spaces(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

ScreenDescription yes_no_choice(int line, bool yes) {
    return {text_item(line, 51, " YES  NO ", kDarkGreyOnGreen),
            yes ? text_item(line, 52, "YES", kBlackOnLightRed)
                : text_item(line, 57, "NO", kBlackOnLightRed)};
}

bool is_blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

const std::array<DialogHitRegion, 9>& dialog_hit_table() {
    static const std::array<DialogHitRegion, 9> kTable{{
        {7, 35, 36, DialogTarget::Copies},
        {9, 52, 54, DialogTarget::SaveAsTextYes},
        {9, 57, 58, DialogTarget::SaveAsTextNo},
        {13, 40, 47, DialogTarget::Portrait},
        {13, 52, 60, DialogTarget::Landscape},
        {18, 52, 54, DialogTarget::AlternatePrinterYes},
        {18, 57, 58, DialogTarget::AlternatePrinterNo},
        {20, 46, 53, DialogTarget::Go},
        {20, 24, 35, DialogTarget::Cancel},
    }};
    return kTable;
}

std::optional<DialogTarget> dialog_target_at(int line, int column) {
    for (const DialogHitRegion& region : dialog_hit_table()) {
        if (line == region.line && column >= region.first_column && column <= region.last_column) {
            return region.target;
        }
    }
    return std::nullopt;
}

ScreenDescription dialog_screen(const PrintOptions& options) {
    const std::string side = "│";
    ScreenDescription items;
    items.push_back(
        text_item(5, 15, "┌─────────────── Print Page Options ──────────────┐", kDarkGreyOnGreen));
    for (int line : {6, 8, 11, 19, 21}) {
        items.push_back(text_item(line, 15, side + spaces(49) + side, kDarkGreyOnGreen));
    }
    items.push_back(text_item(7, 15, "│ Number of Copies: ", kDarkGreyOnGreen));
    items.push_back(text_item(7, 35, "01", kBlackOnLightRed));
    items.push_back(text_item(7, 37, spaces(28) + side, kDarkGreyOnGreen));
    items.push_back(text_item(9, 15, "│       Save as text file on disk:  ", kDarkGreyOnGreen));
    items.push_back(text_item(9, 51, spaces(7), kDarkGreyOnGreen));
    items.push_back(text_item(9, 58, spaces(7) + side, kDarkGreyOnGreen));
    items.push_back(
        text_item(10, 15, "│                       Filename:                 │", kDarkGreyOnGreen));
    items.push_back(
        text_item(12, 15, "│                       ┌────────┐  ┌─────────┐   │", kDarkGreyOnGreen));
    items.push_back(text_item(13, 15, "│ Choose Page Format:   │", kDarkGreyOnGreen));
    items.push_back(text_item(13, 40, "Portrait", kDarkGreyOnGreen));
    items.push_back(text_item(13, 48, "│  │", kDarkGreyOnGreen));
    items.push_back(text_item(13, 52, "Landscape", kDarkGreyOnGreen));
    items.push_back(text_item(13, 61, "│   │", kDarkGreyOnGreen));
    items.push_back(
        text_item(14, 15, "│                       │(Normal)│  │         │   │", kDarkGreyOnGreen));
    items.push_back(
        text_item(15, 15, "│                       │        │  └─────────┘   │", kDarkGreyOnGreen));
    items.push_back(
        text_item(16, 15, "│                       │        │                │", kDarkGreyOnGreen));
    items.push_back(
        text_item(17, 15, "│                       └────────┘                │", kDarkGreyOnGreen));
    items.push_back(text_item(18, 15, "│        Select Alternate Printer:  ", kDarkGreyOnGreen));
    items.push_back(text_item(18, 51, spaces(7), kDarkGreyOnGreen));
    items.push_back(text_item(18, 58, spaces(7) + side, kDarkGreyOnGreen));
    items.push_back(text_item(20, 15, side + spaces(8), kDarkGreyOnGreen));
    items.push_back(text_item(20, 24, " * CANCEL * ", kBlackOnLightRed));
    items.push_back(text_item(20, 36, spaces(10), kDarkGreyOnGreen));
    items.push_back(text_item(20, 46, " * GO * ", kBlackOnLightRed));
    items.push_back(text_item(20, 54, spaces(11) + side, kDarkGreyOnGreen));
    items.push_back(text_item(22, 15, "└" + repeat("─", 49) + "┘", kDarkGreyOnGreen));

    screen::ScreenItem copies = screen::numeric_field(7, 35, 2, kBlackOnLightRed);
    copies.value = options.copies_digits();
    items.push_back(copies);
    screen::ScreenItem name = screen::alphanumeric_field(10, 49, 16, kBlackOnLightRed);
    name.value = PrintOptions::padded_file_name(options.text_file_name);
    items.push_back(name);
    return items;
}

ScreenDescription save_as_text_choice(bool yes) {
    return yes_no_choice(9, yes);
}

ScreenDescription alternate_printer_choice(bool yes) {
    return yes_no_choice(18, yes);
}

ScreenDescription page_format_choice(PageFormat format) {
    const bool landscape = format == PageFormat::Landscape;
    return {text_item(13, 40, "Portrait", landscape ? kDarkGreyOnGreen : kBlackOnLightRed),
            text_item(13, 52, "Landscape", landscape ? kBlackOnLightRed : kDarkGreyOnGreen)};
}

PrintOptionsDialog::PrintOptionsDialog(screen::ScreenServices& screen, PrintOptions& options)
    : screen_(screen),
      options_(options),
      items_(dialog_screen(options)),
      // Where the dialog waits for a click: one cell in the frame's colour, so only the
      // cursor shows.
      wait_field_{screen::alphanumeric_field(11, 38, 1, kDarkGreyOnGreen)},
      saved_(kDialogFirstLine, kDialogLastLine, kDialogFirstColumn, kDialogWidth) {}

DialogOutcome PrintOptionsDialog::run() {
    saved_.save(screen_);
    screen_.display(items_);
    screen_.display(save_as_text_choice(options_.save_as_text));
    screen_.display(alternate_printer_choice(options_.alternate_printer));
    screen_.display(page_format_choice(options_.page_format));

    std::optional<DialogOutcome> outcome;
    while (!outcome) {
        // A typed character ends the wait at once and is wiped before the next one.
        wait_field_[0].value.assign(1, ' ');
        const screen::KeyRecord status =
            screen_.accept(wait_field_, screen::EntryOptions{.end_when_full = true});
        if (status == screen::KeyRecord{screen::kEditingKey, screen::kEditMouseClick}) {
            const screen::MousePosition at = screen_.last_mouse_event_position();
            if (const auto target = dialog_target_at(at.row + 1, at.column + 1)) {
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
            items_[kCopiesFieldItem].value = options_.copies_digits();
            screen_.display_range(items_, kCopiesFieldItem, 1);
            break;
        case DialogTarget::SaveAsTextYes:
            options_.save_as_text = true;
            screen_.display(save_as_text_choice(true));
            enter_file_name();
            break;
        case DialogTarget::SaveAsTextNo:
            options_.save_as_text = false;
            screen_.display(save_as_text_choice(false));
            show_file_name(spaces(PrintOptions::kFileNameLength));
            break;
        case DialogTarget::Portrait:
        case DialogTarget::Landscape:
            options_.page_format =
                target == DialogTarget::Landscape ? PageFormat::Landscape : PageFormat::Portrait;
            screen_.display(page_format_choice(options_.page_format));
            break;
        case DialogTarget::AlternatePrinterYes:
        case DialogTarget::AlternatePrinterNo:
            options_.alternate_printer = target == DialogTarget::AlternatePrinterYes;
            screen_.display(alternate_printer_choice(options_.alternate_printer));
            break;
        case DialogTarget::Go:
            return DialogOutcome::Go;
        case DialogTarget::Cancel:
            options_.cancelled = true;
            return DialogOutcome::Cancel;
    }
    return std::nullopt;
}

void PrintOptionsDialog::enter_file_name() {
    ScreenDescription entry{screen::alphanumeric_field(10, 49, 16, kGreyOnBlack)};
    entry[0].value = PrintOptions::padded_file_name(options_.text_file_name);
    const screen::KeyRecord status =
        screen_.accept(entry, screen::EntryOptions{.ascii_only = true});
    std::string name = PrintOptions::padded_file_name(entry[0].value);
    if (status == screen::KeyRecord{screen::kFunctionKey, screen::kEscapeKey} || is_blank(name)) {
        options_.save_as_text = false;
        name = spaces(PrintOptions::kFileNameLength);
        screen_.display(save_as_text_choice(false));
    }
    show_file_name(name);
}

void PrintOptionsDialog::show_file_name(const std::string& name) {
    options_.text_file_name = name;
    items_[kFileNameFieldItem].value = name;
    screen_.display_range(items_, kFileNameFieldItem, 1);
}

}  // namespace talvorn::print
