// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace talvorn::screen {

// Colour of a screen cell: low four bits foreground, high four bits background,
// each one of the 16 colours of the standard text palette.
using Attribute = std::uint8_t;

enum Colour : std::uint8_t {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kBrown = 6,
    kLightGrey = 7,
    kDarkGrey = 8,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kWhite = 15,
};

constexpr Attribute make_attribute(Colour foreground, Colour background) {
    return static_cast<Attribute>((background << 4) | foreground);
}
constexpr Colour foreground_of(Attribute a) {
    return static_cast<Colour>(a & 0x0F);
}
constexpr Colour background_of(Attribute a) {
    return static_cast<Colour>(a >> 4);
}

// The attributes the screens use.
inline constexpr Attribute kGreyOnBlack = 0x07;
inline constexpr Attribute kDarkGreyOnGreen = 0x28;
inline constexpr Attribute kWhiteOnGreen = 0x2F;
inline constexpr Attribute kBlackOnLightRed = 0xC0;
inline constexpr Attribute kWhiteOnWhite = 0xFF;

}  // namespace talvorn::screen
