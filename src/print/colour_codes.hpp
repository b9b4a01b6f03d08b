// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvorn::print {

// Coloured text on white, or white text on a coloured background.
enum class ColourGroup { Text, Background };

struct Rgb {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct ColourEntry {
    ColourGroup group = ColourGroup::Text;
    Rgb colour;
    bool operator==(const ColourEntry&) const = default;
};

inline constexpr Rgb kWhite{255, 255, 255};

// The entry the two digits of a colour code (escape, "*", "v", two digits, "S") select;
// nullopt for digits the table does not hold. White text has no digits: every text entry
// prints on white, so white text would vanish.
std::optional<ColourEntry> colour_entry(std::string_view digits);

}  // namespace talvorn::print
