// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "screen/input_decoder_step.hpp"
#include "screen/input_event.hpp"

namespace talvorn::screen {

// A byte below 0x80 other than ESC, on its own: CR and LF are Enter, Tab is
// Tab, DEL and BS are Backspace; printable ASCII and the other control bytes
// are characters (Ctrl-C is 3, for the screens to ignore).
KeyInput key_for_ascii(std::uint8_t byte);

// One UTF-8 character, mapped to code page 437.
class Utf8Reader {
  public:
    // A lead byte starts a character; false for a byte that starts none
    // (a stray continuation, 0xC0, 0xC1, 0xF5 and above).
    bool start(std::uint8_t lead);

    // A continuation byte. Done: the character is whole (see character());
    // Cut: the byte is no continuation.
    Step take(std::uint8_t byte);

    // The character read, when the code page has it; an overlong form, a
    // surrogate or a character the code page lacks gives none.
    std::optional<KeyInput> character() const;

  private:
    char32_t value_ = 0;
    int remaining_ = 0;
};

}  // namespace talvorn::screen
