// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "screen/screen_services.hpp"

namespace talvorn::popups {

// The cells under a pop-up or dialog, saved line by line and written back
// exactly (characters and attributes). Positions are 1-based.
class SavedArea {
  public:
    SavedArea(int first_line, int last_line, int first_column, int width);

    void save(const screen::ScreenServices& screen);
    // Returns the status of the last write. The pop-up counts as closed: the
    // second press of a double click that closed it is dropped.
    int restore(screen::ScreenServices& screen) const;

  private:
    int first_line_;
    int last_line_;
    int first_column_;
    int width_;
    std::vector<std::uint8_t> characters_;
    std::vector<std::uint8_t> attributes_;
};

}  // namespace talvorn::popups
