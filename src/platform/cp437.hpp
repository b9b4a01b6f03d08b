// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvorn::platform {

// Code page 437 and Unicode, for the screen and the printer alike: screens and printed lines
// hold one byte per character; the terminal and the font renderer take Unicode. Bytes 1 to
// 31 and 127 stand for their code page 437 pictures; byte 0 is a space.
char32_t cp437_to_unicode(std::uint8_t code);

// The code page 437 byte for a Unicode character, or '?' when it has none.
std::uint8_t unicode_to_cp437(char32_t c);

// Texts are written in the source as UTF-8 and stored as code page 437 bytes.
std::string cp437_from_utf8(std::string_view utf8);
std::string cp437_to_utf8(std::string_view cp437);

// Appends the UTF-8 form of one character.
void append_utf8(std::string& out, char32_t c);

// The box-drawing and block characters, 179 to 223: the printer prints them in its line-draw
// font.
inline constexpr std::uint8_t kFirstLineDraw = 179;
inline constexpr std::uint8_t kLastLineDraw = 223;
constexpr bool is_cp437_line_draw(std::uint8_t code) {
    return code >= kFirstLineDraw && code <= kLastLineDraw;
}

}  // namespace talvorn::platform
