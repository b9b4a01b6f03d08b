// SPDX-License-Identifier: GPL-3.0-or-later
#include "popups/message_box.hpp"

#include <string>

#include "platform/text_helpers.hpp"
#include "screen/attribute.hpp"

namespace talvorn::popups {

screen::ScreenItem box_top_line() {
    return screen::text_item(8, 13, "┌" + platform::repeat_text("─", 52) + "┐",
                             screen::kDarkGreyOnGreen);
}

screen::ScreenItem box_bottom_line() {
    return screen::text_item(16, 13, "└" + platform::repeat_text("─", 52) + "┘",
                             screen::kDarkGreyOnGreen);
}

screen::ScreenItem box_blank_line(int line) {
    return screen::text_item(line, 13, "│" + std::string(52, ' ') + "│", screen::kDarkGreyOnGreen);
}

MessageBox::MessageBox(screen::ScreenServices& screen, BoxRows body, const MessageRecord& message)
    : screen_(screen),
      body_(std::move(body)),
      items_(body_.items()),
      saved_(kFirstLine, kLastLine, kFirstColumn, kWidth) {
    screen::ScreenItem line1 = screen::text_item(9, 15, "", screen::kDarkGreyOnGreen);
    line1.value = message.first_line();
    screen::ScreenItem line2 = screen::text_item(10, 15, "", screen::kDarkGreyOnGreen);
    line2.value = message.second_line();
    // The message lines follow the body rows in the list because they lie on top of the blank rows
    // 9 and 10.
    items_.push_back(line1);
    items_.push_back(line2);
    items_.push_back(screen::alphanumeric_field(11, 38, 1, screen::kDarkGreyOnGreen));
    field_index_ = items_.size() - 1;
}

void MessageBox::show() {
    saved_.save(screen_);
    // The count stops just short of the field, which wait_for_entry() handles.
    screen_.display_range(items_, 0, field_index_);
}

screen::KeyRecord MessageBox::wait_for_entry(bool end_when_typed) {
    return screen_.accept_range(items_, field_index_, 1,
                                screen::EntryOptions{.end_when_full = end_when_typed});
}

char MessageBox::take_typed_character() {
    std::string& value = items_[field_index_].value;
    const char typed = value.empty() ? ' ' : value[0];
    // Blanked and redrawn so the next entry does not start with the old character.
    value = " ";
    screen_.display_range(items_, field_index_, 1);
    return typed;
}

int MessageBox::restore() {
    return saved_.restore(screen_);
}

std::optional<BoxTarget> MessageBox::target_at_last_mouse_event() const {
    const screen::MousePosition at = screen_.last_mouse_event_position();
    // Mouse positions count from 0 and box rows from 1: row 13, column 34 is tested as 14, 35.
    return body_.target_at(at.row + 1, at.column + 1);
}

}  // namespace talvorn::popups
