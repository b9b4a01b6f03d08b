// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/key_mapping.hpp"

namespace talvorn::screen {

// Turns decoded keys into class-and-code records and tells clicks from other mouse reports.
// key_record_of picks the class and takes the code from the key, from a constant or, for the
// remaining names, from editing_key_number. The functions keep no state.
std::optional<std::uint8_t> editing_key_number(KeyName name) {
    switch (name) {
        case KeyName::BackTab:
            return kEditBackTab;
        case KeyName::Left:
            return kEditLeft;
        case KeyName::Right:
            return kEditRight;
        case KeyName::Up:
            return kEditUp;
        case KeyName::Down:
            return kEditDown;
        case KeyName::PageUp:
            return kEditPageUp;
        case KeyName::Tab:
            return kEditTab;
        case KeyName::PageDown:
            return kEditPageDown;
        case KeyName::Home:
            return kEditHome;
        case KeyName::End:
            return kEditEnd;
        case KeyName::Insert:
            return kEditInsert;
        default:
            return std::nullopt;
    }
}

KeyRecord key_record_of(const KeyInput& key) {
    switch (key.name) {
        case KeyName::Character:
            return KeyRecord{kDataKey, key.character};
        case KeyName::Enter:
            return KeyRecord{kNormalEnd, 0};
        case KeyName::Escape:
            return KeyRecord{kFunctionKey, kEscapeKey};
        case KeyName::Function:
            return KeyRecord{kFunctionKey, key.number};
        case KeyName::Backspace:
            return KeyRecord{kDataKey, 8};
        case KeyName::Delete:
            return KeyRecord{kDataKey, 127};
        default:
            // The names that get here all have an editing number today; one added without a number
            // would fall back to 0, the same code as BackTab.
            return KeyRecord{kEditingKey, editing_key_number(key.name).value_or(0)};
    }
}

bool is_single_click(std::uint16_t type) {
    // Bits above the low four are ignored. 0x02 is a click; 0x03 (moved with button 1 held), 0x06
    // (two buttons) and 0 (release) match no single button.
    const std::uint16_t bits = type & 0x0F;
    return bits == kButton1Down || bits == kButton2Down || bits == kButton3Down;
}

}  // namespace talvorn::screen
