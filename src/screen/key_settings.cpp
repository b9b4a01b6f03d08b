// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/key_settings.hpp"

namespace talvorn::screen {

// Keeps two tables indexed by key number: which function keys are enabled and what editing keys do
// during an entry. The constructor fills in the defaults, apply overwrites ranges, and the getters
// answer numbers outside 0 to 127 with disabled or ignored instead of indexing past the arrays.
KeySettings::KeySettings() {
    // Number 0 is Escape, so this enables Escape and F1 to F10; F11 and F12 stay disabled.
    for (int n = 0; n <= 10; ++n) {
        function_keys_[static_cast<std::size_t>(n)] = true;
    }
    editing_keys_.fill(EditingKeyMode::Ignored);
    editing_keys_[kEditBackTab] = EditingKeyMode::EndsEntry;
    editing_keys_[kEditLeft] = EditingKeyMode::MovesInField;
    editing_keys_[kEditRight] = EditingKeyMode::MovesInField;
    for (int n = kEditUp; n <= kEditInsert; ++n) {
        editing_keys_[static_cast<std::size_t>(n)] = EditingKeyMode::EndsEntry;
    }
    editing_keys_[kEditMouseClick] = EditingKeyMode::MovesInField;
}

void KeySettings::apply(int setting, char key_class, int first, int count) {
    for (int code = first; code < first + count; ++code) {
        // Skipped code by code, so first 126 with count 5 still sets 126 and 127.
        if (code < 0 || code >= 128) {
            continue;
        }
        const auto index = static_cast<std::size_t>(code);
        if (key_class == kFunctionKey && (setting == 0 || setting == 1)) {
            function_keys_[index] = setting == 1;
        } else if (key_class == kEditingKey && (setting == 0 || setting == 1 || setting == 3)) {
            editing_keys_[index] = static_cast<EditingKeyMode>(setting);
        } else {
            // Setting 2 for an editing key lands here too and leaves its mode unchanged.
            other_settings_[{key_class, code}] = setting;
        }
    }
}

bool KeySettings::function_key_enabled(int number) const {
    return number >= 0 && number < 128 && function_keys_[static_cast<std::size_t>(number)];
}

EditingKeyMode KeySettings::editing_key_mode(int number) const {
    if (number < 0 || number >= 128) {
        return EditingKeyMode::Ignored;
    }
    return editing_keys_[static_cast<std::size_t>(number)];
}

}  // namespace talvorn::screen
