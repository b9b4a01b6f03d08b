// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "screen/input_event.hpp"
#include "screen/key_record.hpp"
#include "screen/key_settings.hpp"
#include "screen/screen_description.hpp"

namespace talvorn::screen {

struct EntryOptions {
    // Typing into the field's last position ends the entry ("0" "1").
    bool end_when_full = false;
    // The field holds a file name: printable ASCII only, so that the name on
    // disk is the same bytes in every locale. Other alphanumeric fields also
    // take the letters and signs of code page 437 beyond ASCII (é, ü, Å, ½).
    bool ascii_only = false;
};

// What one event did to an entry.
struct EditStep {
    bool redraw = false;             // the value or the cursor moved: draw the field again
    std::optional<KeyRecord> ended;  // the entry is over, with this status

    bool operator==(const EditStep&) const = default;
};

// One field being edited: its value, the cursor and the rules for what keys
// do, fed one input event at a time. It reads no input, waits for nothing
// and draws nothing; the screen services run the loop and draw.
class FieldEditor {
  public:
    // line and column (0-based) are the field's first cell, for judging clicks.
    FieldEditor(ItemKind kind, std::string value, int line, int column,
                const KeySettings& key_settings, EntryOptions options);

    EditStep feed(const InputEvent& event);

    const std::string& value() const { return value_; }
    int cursor() const { return cursor_; }  // 0-based position in the field
    int line() const { return line_; }
    int column() const { return column_; }

  private:
    EditStep feed_key(const KeyInput& key);
    EditStep feed_mouse(const MouseInput& mouse);
    EditStep feed_editing_key(std::uint8_t number);
    int length() const { return static_cast<int>(value_.size()); }
    void remove_at(int position);

    ItemKind kind_;
    std::string value_;
    int line_;
    int column_;
    const KeySettings& key_settings_;
    EntryOptions options_;
    int cursor_ = 0;
};

}  // namespace talvorn::screen
