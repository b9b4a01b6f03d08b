// SPDX-License-Identifier: GPL-3.0-or-later
#include "popups/saved_area.hpp"

#include <span>

namespace talvorn::popups {

// Keeps a copy of a rectangle of screen cells, so that whatever is drawn over it can be undone.
// save fills two flat buffers, one of characters and one of attributes, and restore writes the
// same rows back. The buffers get their full size here, the second taking its size from the first,
// which must stay declared before it.
SavedArea::SavedArea(int first_line, int last_line, int first_column, int width)
    : first_line_(first_line),
      last_line_(last_line),
      first_column_(first_column),
      width_(width),
      characters_(static_cast<std::size_t>((last_line - first_line + 1) * width), ' '),
      attributes_(characters_.size(), 0) {}

void SavedArea::save(const screen::ScreenServices& screen) {
    const auto width = static_cast<std::size_t>(width_);
    for (int line = first_line_; line <= last_line_; ++line) {
        const auto offset = static_cast<std::size_t>(line - first_line_) * width;
        screen.read_screen_chattrs(line - 1, first_column_ - 1,
                                   std::span(characters_).subspan(offset, width),
                                   std::span(attributes_).subspan(offset, width));
    }
}

int SavedArea::restore(screen::ScreenServices& screen) const {
    const auto width = static_cast<std::size_t>(width_);
    int status = 0;
    for (int line = first_line_; line <= last_line_; ++line) {
        const auto offset = static_cast<std::size_t>(line - first_line_) * width;
        status = screen.write_screen_chattrs(line - 1, first_column_ - 1,
                                             std::span(characters_).subspan(offset, width),
                                             std::span(attributes_).subspan(offset, width));
    }
    screen.pop_up_closed();  // a double click must not fall through onto what is under it
    return status;
}

}  // namespace talvorn::popups
