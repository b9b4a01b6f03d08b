// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/screen_description.hpp"

#include "screen/cp437.hpp"

namespace talvorn::screen {

// Builds the items of described screens and works out where they stand. Text becomes code page 437
// before it is stored, so an item's length counts those bytes and not the UTF-8 ones. A field is
// given its length by its initial fill, zeros or blanks, since no separate length is kept.
ScreenItem text_item(int line, int column, std::string_view utf8, Attribute attribute) {
    return ScreenItem{Placement::Absolute, line,      column,
                      ItemKind::Text,      attribute, cp437_from_utf8(utf8)};
}

ScreenItem text_on_same_line(int column, std::string_view utf8, Attribute attribute) {
    return ScreenItem{Placement::SameLine, 0,         column,
                      ItemKind::Text,      attribute, cp437_from_utf8(utf8)};
}

ScreenItem numeric_field(int line, int column, int length, Attribute attribute) {
    return ScreenItem{
        Placement::Absolute,    line,      column,
        ItemKind::NumericField, attribute, std::string(static_cast<std::size_t>(length), '0')};
}

ScreenItem alphanumeric_field(int line, int column, int length, Attribute attribute) {
    return ScreenItem{
        Placement::Absolute,         line,      column,
        ItemKind::AlphanumericField, attribute, std::string(static_cast<std::size_t>(length), ' ')};
}

ItemPosition position_of(const ScreenDescription& screen, std::size_t index) {
    const ScreenItem& item = screen.at(index);
    if (item.placement == Placement::Absolute || index == 0) {
        return ItemPosition{item.placement == Placement::Absolute ? item.line : 1, item.column};
    }
    return ItemPosition{position_of(screen, index - 1).line, item.column};
}

}  // namespace talvorn::screen
