// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "screen/attribute.hpp"

namespace talvorn::screen {

enum class ItemKind { Text, NumericField, AlphanumericField };

// Where an item stands: at an absolute 1-based line and column, or on the
// line of the previous item at a given column.
enum class Placement { Absolute, SameLine };

// One item of a described screen. Text items show `value`; a field's `value`
// is its content, edited in place, and its size is the field's length.
// Values are code page 437 bytes.
struct ScreenItem {
    Placement placement = Placement::Absolute;
    int line = 1;
    int column = 1;
    ItemKind kind = ItemKind::Text;
    Attribute attribute = kGreyOnBlack;
    std::string value;

    bool is_field() const { return kind != ItemKind::Text; }
    int length() const { return static_cast<int>(value.size()); }
};

using ScreenDescription = std::vector<ScreenItem>;

// Builders: texts are given in UTF-8 (box-drawing characters as they look) and
// stored as code page 437.
ScreenItem text_item(int line, int column, std::string_view utf8, Attribute attribute);
ScreenItem text_on_same_line(int column, std::string_view utf8, Attribute attribute);
ScreenItem numeric_field(int line, int column, int length, Attribute attribute);
ScreenItem alphanumeric_field(int line, int column, int length, Attribute attribute);

// The absolute 1-based position of item `index`, following SameLine items back.
struct ItemPosition {
    int line = 1;
    int column = 1;
};
ItemPosition position_of(const ScreenDescription& screen, std::size_t index);

}  // namespace talvorn::screen
