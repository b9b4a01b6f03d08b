#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvorn::screen {

// Code page 437: screens hold one byte per character; the terminal shows Unicode.
char32_t cp437_to_unicode(std::uint8_t code);

// The code page 437 byte for a Unicode character, or '?' when it has none.
std::uint8_t unicode_to_cp437(char32_t c);

// Screen texts are written in the source as UTF-8 and stored as CP437 bytes.
std::string cp437_from_utf8(std::string_view utf8);
std::string cp437_to_utf8(std::string_view cp437);

// Appends the UTF-8 form of one character.
void append_utf8(std::string& out, char32_t c);

}  // namespace talvorn::screen
