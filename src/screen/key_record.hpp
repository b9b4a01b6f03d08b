// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace talvorn::screen {

// How an entry ended or what key was read: a key class and a code.
//   '0' the entry ended normally (code 0 Enter, 1 the field filled up)
//   '1' a function key (0 Escape, 1 to 10 F1 to F10)
//   '2' an editing key (3 left, 4 right, 5 up, 6 down, 8 Tab, 27 mouse click, ...)
//   '3' a data key (code = the character)
struct KeyRecord {
    char key_class = '0';
    std::uint8_t code = 0;

    bool operator==(const KeyRecord&) const = default;
};

inline constexpr char kNormalEnd = '0';
inline constexpr char kFunctionKey = '1';
inline constexpr char kEditingKey = '2';
inline constexpr char kDataKey = '3';

// Editing key numbers.
inline constexpr std::uint8_t kEditBackTab = 0;
inline constexpr std::uint8_t kEditLeft = 3;
inline constexpr std::uint8_t kEditRight = 4;
inline constexpr std::uint8_t kEditUp = 5;
inline constexpr std::uint8_t kEditDown = 6;
inline constexpr std::uint8_t kEditPageUp = 7;
inline constexpr std::uint8_t kEditTab = 8;
inline constexpr std::uint8_t kEditPageDown = 9;
inline constexpr std::uint8_t kEditHome = 10;
inline constexpr std::uint8_t kEditEnd = 11;
inline constexpr std::uint8_t kEditInsert = 12;
inline constexpr std::uint8_t kEditMouseClick = 27;

inline constexpr std::uint8_t kEscapeKey = 0;  // function key 0

}  // namespace talvorn::screen
