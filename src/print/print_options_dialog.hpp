#pragma once

#include <array>
#include <optional>

#include "popups/saved_area.hpp"
#include "print/print_storage.hpp"
#include "screen/screen_description.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::print {

// What a click in the dialog can hit.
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
};

// One clickable region: a 1-based line and an inclusive range of columns.
struct DialogHitRegion {
    int line = 0;
    int first_column = 0;
    int last_column = 0;
    DialogTarget target = DialogTarget::Go;
};

// The dialog's click regions, in the order they are tested.
const std::array<DialogHitRegion, 9>& dialog_hit_table();
// The target under a 1-based line and column; nullopt anywhere else.
std::optional<DialogTarget> dialog_target_at(int line, int column);

// The dialog screen as first displayed, with the copies value and the text file name in
// its two fields (the last two items).
screen::ScreenDescription dialog_screen(const PrintOptions& options);
inline constexpr std::size_t kCopiesFieldItem = 32;
inline constexpr std::size_t kFileNameFieldItem = 33;

// The small screens that show each choice over the dialog.
screen::ScreenDescription save_as_text_choice(bool yes);
screen::ScreenDescription alternate_printer_choice(bool yes);
screen::ScreenDescription page_format_choice(PageFormat format);

// The area the dialog covers and puts back: lines 5 to 22, columns 15 to 66.
inline constexpr int kDialogFirstLine = 5;
inline constexpr int kDialogLastLine = 22;
inline constexpr int kDialogFirstColumn = 15;
inline constexpr int kDialogWidth = 52;

enum class DialogOutcome {
    Go,      // * GO *
    Cancel,  // * CANCEL *
    Escape,  // Escape: the job is cancelled too
};

// The "Print Page Options" dialog: shows itself over the caller's screen, lets the operator
// set the options with the mouse, and puts the screen back exactly when it closes. Escape
// cancels, so the dialog can be left without a mouse.
class PrintOptionsDialog {
  public:
    PrintOptionsDialog(screen::ScreenServices& screen, PrintOptions& options);

    DialogOutcome run();

  private:
    // Acts on a click; the outcome when the click closed the dialog.
    std::optional<DialogOutcome> act_on(DialogTarget target);
    void enter_file_name();
    void show_file_name(const std::string& name);

    screen::ScreenServices& screen_;
    PrintOptions& options_;
    screen::ScreenDescription items_;
    screen::ScreenDescription wait_field_;
    popups::SavedArea saved_;
};

}  // namespace talvorn::print
