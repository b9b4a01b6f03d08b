// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/colour_codes.hpp"

#include <array>

namespace talvorn::print {

namespace {

// Maps the two digits of a colour code to a colour and to whether it applies to the text or the
// background. colour_entry walks a constant table from the top and compares the digits as text, so
// they must match in full: "08" finds yellow text, "8" finds nothing.
struct Row {
    std::string_view digits;
    ColourEntry entry;
};

// No digits appear twice, so the order of the rows does not affect the result; a seventeenth row
// needs the array size raised.
constexpr std::array<Row, 16> kTable{{
    {"12", {ColourGroup::Text, {255, 0, 0}}},
    {"08", {ColourGroup::Text, {255, 255, 0}}},
    {"10", {ColourGroup::Text, {0, 255, 0}}},
    {"02", {ColourGroup::Text, {0, 255, 255}}},
    {"06", {ColourGroup::Text, {0, 128, 128}}},
    {"04", {ColourGroup::Text, {255, 0, 255}}},
    {"01", {ColourGroup::Text, {0, 0, 0}}},
    {"52", {ColourGroup::Background, {255, 0, 0}}},
    {"48", {ColourGroup::Background, {255, 255, 0}}},
    {"50", {ColourGroup::Background, {0, 255, 0}}},
    {"42", {ColourGroup::Background, {0, 255, 255}}},
    {"46", {ColourGroup::Background, {0, 0, 255}}},
    {"44", {ColourGroup::Background, {154, 0, 255}}},
    {"45", {ColourGroup::Background, {255, 0, 255}}},
    {"40", {ColourGroup::Background, {255, 255, 255}}},
    {"41", {ColourGroup::Background, {0, 0, 0}}},
}};

}  // namespace

std::optional<ColourEntry> colour_entry(std::string_view digits) {
    for (const Row& row : kTable) {
        if (row.digits == digits) {
            return row.entry;
        }
    }
    return std::nullopt;
}

}  // namespace talvorn::print
