// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "popups/message_record.hpp"
#include "popups/saved_area.hpp"
#include "screen/screen_description.hpp"
#include "screen/screen_services.hpp"
#include "screen/screen_table.hpp"

namespace talvorn::popups {

// What a row of a pop-up's box is for: its buttons.
enum class BoxTarget { Return, Yes, No };
using BoxRows = screen::ScreenTable<BoxTarget>;

// What the two pop-ups share: the framed box over lines 8 to 16, columns 13
// to 66, its saved cells, the two message lines and the one-character field.
class MessageBox {
  public:
    static constexpr int kFirstLine = 8;
    static constexpr int kLastLine = 16;
    static constexpr int kFirstColumn = 13;
    static constexpr int kWidth = 54;

    // `body` is the box's own rows; the message lines and the field are drawn after them.
    MessageBox(screen::ScreenServices& screen, BoxRows body, const MessageRecord& message);

    // Saves the cells under the box and draws it.
    void show();
    // Waits for one entry in the box's field; returns its status. With
    // `end_when_typed` a typed character ends the entry at once.
    screen::KeyRecord wait_for_entry(bool end_when_typed = false);
    // The character in the field (blank when none was typed); blanks it again.
    char take_typed_character();
    // Writes the saved cells back; returns the status of the last write.
    int restore();
    // The button under the last mouse event; nullopt anywhere else.
    std::optional<BoxTarget> target_at_last_mouse_event() const;

  private:
    screen::ScreenServices& screen_;
    BoxRows body_;
    screen::ScreenDescription items_;
    std::size_t field_index_ = 0;
    SavedArea saved_;
};

// The box's frame lines, shared by both pop-ups.
screen::ScreenItem box_top_line();
screen::ScreenItem box_bottom_line();
screen::ScreenItem box_blank_line(int line);

}  // namespace talvorn::popups
