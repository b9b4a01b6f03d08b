// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace talvorn::screen {

// Keys as the terminal backends decode them; screens see key records instead.
enum class KeyName : std::uint8_t {
    Character,  // a printable or control character: see KeyInput::character
    Enter,
    Escape,
    Function,  // F1 to F12: see KeyInput::number
    Left,
    Right,
    Up,
    Down,
    Tab,
    BackTab,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Backspace,
};

struct KeyInput {
    KeyName name = KeyName::Character;
    std::uint8_t character = 0;  // code page 437, for KeyName::Character
    std::uint8_t number = 0;     // 1 to 12, for KeyName::Function
};

// Bits of a mouse event type word.
inline constexpr std::uint16_t kMouseMoved = 0x01;
inline constexpr std::uint16_t kButton1Down = 0x02;
inline constexpr std::uint16_t kButton2Down = 0x04;
inline constexpr std::uint16_t kButton3Down = 0x08;

struct MouseInput {
    // kMouseMoved when the pointer moved, plus the buttons held down after
    // the event: a press gives that button's bit, a release 0.
    std::uint16_t type = 0;
    int line = 0;    // 0-based
    int column = 0;  // 0-based
};

// Resize: the terminal changed size (already redrawn). Terminate: the program
// was asked to end (SIGTERM, SIGHUP, the terminal went away) and should save
// and stop.
enum class InputKind : std::uint8_t { Key, Mouse, Resize, Terminate };

// One event of the terminal's single input stream, stamped on arrival.
struct InputEvent {
    InputKind kind = InputKind::Key;
    KeyInput key{};
    MouseInput mouse{};
    std::int64_t stamp_us = 0;  // monotonic microseconds when it was read from the terminal

    static InputEvent of_key(KeyInput k, std::int64_t stamp = 0) {
        return InputEvent{InputKind::Key, k, {}, stamp};
    }
    static InputEvent of_mouse(MouseInput m, std::int64_t stamp = 0) {
        return InputEvent{InputKind::Mouse, {}, m, stamp};
    }
};

// SPACE, the key that records a finish.
inline bool is_space(const InputEvent& e) {
    return e.kind == InputKind::Key && e.key.name == KeyName::Character && e.key.character == ' ';
}

}  // namespace talvorn::screen
