// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "popups/saved_area.hpp"
#include "print/print_options_layout.hpp"
#include "print/print_storage.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::print {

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
    // The text file's name may never be `results_file_name`, the race's results file.
    PrintOptionsDialog(screen::ScreenServices& screen, PrintOptions& options,
                       std::string_view results_file_name = {});

    DialogOutcome run();

  private:
    // Acts on a click; the outcome when the click closed the dialog.
    std::optional<DialogOutcome> act_on(DialogTarget target);
    void enter_file_name();
    void show_file_name(const std::string& name);
    // Redraws one row of the dialog screen, with its value changed.
    void redisplay(DialogTarget row, const std::string& value);
    void show_save_as_text(bool yes);
    void show_alternate_printer(bool yes);
    void show_page_format(PageFormat format);

    screen::ScreenServices& screen_;
    PrintOptions& options_;
    std::string results_file_name_;
    DialogTable table_;
    screen::ScreenDescription wait_field_;
    popups::SavedArea saved_;
};

}  // namespace talvorn::print
