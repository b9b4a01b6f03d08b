// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/printer/rgb.hpp"

namespace talvorn::print {

// Coloured text on white, or white text on a coloured background.
enum class ColourGroup { Text, Background };

struct ColourEntry {
    ColourGroup group = ColourGroup::Text;
    platform::Rgb colour;
    bool operator==(const ColourEntry&) const = default;
};

// The entry the two digits of a colour code (escape, "*", "v", two digits, "S") select;
// nullopt for digits the table does not hold. White text has no digits: every text entry
// prints on white, so white text would vanish.
std::optional<ColourEntry> colour_entry(std::string_view digits);

}  // namespace talvorn::print
