// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "screen/key_record.hpp"

namespace talvorn::screen {

// What an editing key does during an entry.
enum class EditingKeyMode : std::uint8_t {
    Ignored = 0,       // the key has no effect
    EndsEntry = 1,     // ends the entry at once and reports its number
    MovesInField = 3,  // moves inside the field; ends the entry at the field's edge
                       // (for the mouse button: a click outside the field ends it)
};

// The key settings the program makes at start-up. Defaults are those settings,
// so the services behave the same before and after start-up applies them.
class KeySettings {
  public:
    KeySettings();

    // One request: a setting for `count` keys of `key_class` from `first`.
    // Class '1': 0 disables function keys, 1 enables them. Class '2': the
    // editing key mode. Other classes and codes are kept but have no effect.
    void apply(int setting, char key_class, int first, int count);

    bool function_key_enabled(int number) const;
    EditingKeyMode editing_key_mode(int number) const;

  private:
    std::array<bool, 128> function_keys_{};
    std::array<EditingKeyMode, 128> editing_keys_{};
    std::map<std::pair<char, int>, int> other_settings_;
};

}  // namespace talvorn::screen
