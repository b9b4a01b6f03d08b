#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvorn::platform {

// The Unicode character that prints code page 437 byte `code`. The control codes 1 to 31 and
// 127 print as their code page 437 pictures; byte 0 prints as a space.
char32_t cp437_to_unicode(std::uint8_t code);

// Code page 437 bytes as UTF-8 text for the font renderer.
std::string cp437_to_utf8(std::string_view cp437);

// True for the box-drawing and block characters 179 to 223.
constexpr bool is_cp437_line_draw(std::uint8_t code) {
    return code >= 179 && code <= 223;
}

}  // namespace talvorn::platform
