// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/field_editor.hpp"

#include <algorithm>
#include <utility>

#include "screen/key_mapping.hpp"

namespace talvorn::screen {

namespace {

// Edits one field of fixed length in place: typing overwrites, and removing a character fills up
// with a blank at the end. feed sends an event to the key or mouse handler, and keys without a
// case of their own go on to feed_editing_key. Each answer says whether to draw again and whether
// the entry is over. The value itself stays in value_, whichever way the entry ends.
constexpr EditStep kUnchanged{};
constexpr EditStep kRedraw{true, std::nullopt};

EditStep ends(KeyRecord status) {
    return EditStep{false, status};
}

// Is this a character a field of this kind takes?
bool accepts_character(ItemKind kind, std::uint8_t c, bool ascii_only) {
    // A numeric field refuses even a typed blank or sign; blanks get in only with the starting
    // value or by deletion.
    if (kind == ItemKind::NumericField) {
        return c >= '0' && c <= '9';
    }
    if (c >= 32 && c < 127) {
        return true;
    }
    // Code page 437 above 127 is all printable but 255, a no-break space
    // that would pass for a blank.
    return !ascii_only && c >= 128 && c < 255;
}

}  // namespace

// key_settings is kept by reference and must outlive the editor. The cursor starts on the first
// position.
FieldEditor::FieldEditor(ItemKind kind, std::string value, int line, int column,
                         const KeySettings& key_settings, EntryOptions options)
    : kind_(kind),
      value_(std::move(value)),
      line_(line),
      column_(column),
      key_settings_(key_settings),
      options_(options) {}

EditStep FieldEditor::feed(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::Key:
            return feed_key(event.key);
        case InputKind::Mouse:
            return feed_mouse(event.mouse);
        default:
            return kUnchanged;
    }
}

EditStep FieldEditor::feed_mouse(const MouseInput& m) {
    // Motion, releases and two buttons at once do nothing in a field.
    if (!is_single_click(m.type)) {
        return kUnchanged;
    }
    // A field of length 5 at column 10 takes clicks on columns 10 to 14; one on column 12 puts the
    // cursor at 2.
    if (m.line == line_ && m.column >= column_ && m.column < column_ + length()) {
        cursor_ = m.column - column_;
        return kRedraw;
    }
    // A click elsewhere ends the entry unless the settings ignore it.
    if (key_settings_.editing_key_mode(kEditMouseClick) != EditingKeyMode::Ignored) {
        return ends(KeyRecord{kEditingKey, kEditMouseClick});
    }
    return kUnchanged;
}

EditStep FieldEditor::feed_key(const KeyInput& key) {
    switch (key.name) {
        case KeyName::Character: {
            // An empty value has no position to overwrite, so it takes no characters.
            if (value_.empty() || !accepts_character(kind_, key.character, options_.ascii_only)) {
                return kUnchanged;
            }
            value_[static_cast<std::size_t>(cursor_)] = static_cast<char>(key.character);
            // Must be read before the cursor moves: in a field of 3, typing at position 1 moves
            // the cursor to 2, which would then look like the last.
            const bool was_last = cursor_ == length() - 1;
            // The cursor stops on the last position, so further typing there replaces that
            // character.
            cursor_ = std::min(cursor_ + 1, length() - 1);
            if (was_last && options_.end_when_full) {
                // Asks for a redraw as well, since the character just typed is not on the screen
                // yet.
                return EditStep{true, KeyRecord{kNormalEnd, 1}};
            }
            return kRedraw;
        }
        case KeyName::Enter:
            return ends(KeyRecord{kNormalEnd, 0});
        case KeyName::Escape:
            return key_settings_.function_key_enabled(kEscapeKey)
                       ? ends(KeyRecord{kFunctionKey, kEscapeKey})
                       : kUnchanged;
        case KeyName::Function:
            return key_settings_.function_key_enabled(key.number)
                       ? ends(KeyRecord{kFunctionKey, key.number})
                       : kUnchanged;
        case KeyName::Backspace:
            if (cursor_ == 0) {
                return kUnchanged;
            }
            // "ABC" with the cursor at 2 becomes "AC " with the cursor at 1.
            --cursor_;
            remove_at(cursor_);
            return kRedraw;
        case KeyName::Delete:
            // remove_at would append a blank and give a field of length 0 a length of 1.
            if (value_.empty()) {
                return kUnchanged;
            }
            remove_at(cursor_);
            return kRedraw;
        default: {
            const auto number = editing_key_number(key.name);
            return number ? feed_editing_key(*number) : kUnchanged;
        }
    }
}

EditStep FieldEditor::feed_editing_key(std::uint8_t number) {
    const EditingKeyMode mode = key_settings_.editing_key_mode(number);
    if (mode == EditingKeyMode::Ignored) {
        return kUnchanged;
    }
    // A key that moves inside the field ends the entry at the field's edge.
    const bool moves = mode == EditingKeyMode::MovesInField;
    if (moves && number == kEditLeft && cursor_ > 0) {
        --cursor_;
        return kRedraw;
    }
    if (moves && number == kEditRight && cursor_ < length() - 1) {
        ++cursor_;
        return kRedraw;
    }
    // Reached by a move at the edge, such as Left at position 0, and by keys whose mode is neither
    // ignored nor a move in the field.
    return ends(KeyRecord{kEditingKey, number});
}

// Erases one character and appends a blank, so that length() and the cursor's range stay the same.
void FieldEditor::remove_at(int position) {
    value_.erase(static_cast<std::size_t>(position), 1);
    value_.push_back(' ');
}

}  // namespace talvorn::screen
