// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/printer/print_destinations.hpp"
#include "screen/screen_description.hpp"
#include "screen/screen_services.hpp"
#include "screen/screen_table.hpp"

namespace talvorn::print {

// A modal list of the print system's destinations, drawn in the character window, for the
// alternate printer. The operator picks one by clicking it, or with the cursor keys and
// Enter; Escape cancels. The cells under the list are put back exactly.
class DestinationPicker {
  public:
    static constexpr int kTopLine = 5;
    static constexpr int kFirstColumn = 15;
    static constexpr int kWidth = 51;
    static constexpr int kMostRows = 12;
    static constexpr int kFirstRowLine = kTopLine + 2;
    static constexpr int kNameColumn = kFirstColumn + 2;
    static constexpr int kNameWidth = kWidth - 4;

    DestinationPicker(screen::ScreenServices& screen, std::vector<std::string> destinations);

    // The destination picked, or nullopt when the operator cancelled.
    std::optional<std::string> run();

    // The list's rows with `highlighted` selected and `top` the first name shown. Each name's
    // row is named by the destination's index and is clicked anywhere between the frame's
    // sides on its line.
    screen::ScreenTable<std::size_t> table(std::size_t highlighted, std::size_t top) const;
    int rows() const { return rows_; }
    int bottom_line() const { return kFirstRowLine + rows_ + 1; }

  private:
    void move_to(std::ptrdiff_t index);

    screen::ScreenServices& screen_;
    std::vector<std::string> destinations_;
    int rows_ = 0;
    std::size_t highlighted_ = 0;
    std::size_t top_ = 0;
};

// Asks the operator for a destination through the list above.
std::optional<std::string> choose_destination(screen::ScreenServices& screen,
                                              const std::vector<std::string>& destinations);

// The chooser the printer routines call when the operator asked for the alternate printer.
platform::DestinationChooser make_screen_destination_chooser(screen::ScreenServices& screen);

}  // namespace talvorn::print
