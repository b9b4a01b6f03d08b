// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/cell_buffer.hpp"

#include <algorithm>

#include "screen/cp437.hpp"

namespace talvorn::screen {

namespace {

// Implements reading, writing and dumping of the 25 x 80 grid of cells. The run, text and fill
// functions share one rule: a start outside the screen does nothing, and a run too long for its
// line is cut, not wrapped. They call inside before clipped_length and at, because neither of
// those checks its arguments.
bool inside(int line, int column) {
    return line >= 0 && line < kScreenLines && column >= 0 && column < kScreenColumns;
}

// Needs a column from 0 to 79. At column 78 a length of 5 becomes min(5, 80 - 78) = 2.
int clipped_length(int column, std::size_t length) {
    return std::min(static_cast<int>(length), kScreenColumns - column);
}

}  // namespace

int CellBuffer::read_run(int line, int column, std::span<std::uint8_t> characters,
                         std::span<std::uint8_t> attributes) const {
    if (!inside(line, column)) {
        return 0;
    }
    // The shorter span sets the limit before the edge does: 10 characters and 8 attributes at
    // column 75 give 5 cells.
    const int count = clipped_length(column, std::min(characters.size(), attributes.size()));
    for (int i = 0; i < count; ++i) {
        const Cell& cell = at(line, column + i);
        characters[static_cast<std::size_t>(i)] = cell.character;
        attributes[static_cast<std::size_t>(i)] = cell.attribute;
    }
    return count;
}

int CellBuffer::write_run(int line, int column, std::span<const std::uint8_t> characters,
                          std::span<const std::uint8_t> attributes) {
    if (!inside(line, column)) {
        return 0;
    }
    const int count = clipped_length(column, std::min(characters.size(), attributes.size()));
    for (int i = 0; i < count; ++i) {
        at(line, column + i) =
            Cell{characters[static_cast<std::size_t>(i)], attributes[static_cast<std::size_t>(i)]};
    }
    return count;
}

void CellBuffer::write_text(int line, int column, std::string_view cp437, Attribute attribute) {
    if (!inside(line, column)) {
        return;
    }
    const int count = clipped_length(column, cp437.size());
    for (int i = 0; i < count; ++i) {
        at(line, column + i) =
            Cell{static_cast<std::uint8_t>(cp437[static_cast<std::size_t>(i)]), attribute};
    }
}

void CellBuffer::fill(int line, int column, int count, std::uint8_t character,
                      Attribute attribute) {
    if (!inside(line, column) || count <= 0) {
        return;
    }
    const int n = clipped_length(column, static_cast<std::size_t>(count));
    for (int i = 0; i < n; ++i) {
        at(line, column + i) = Cell{character, attribute};
    }
}

void CellBuffer::clear(Attribute attribute) {
    cells_.fill(Cell{' ', attribute});
}

// The line is not checked here and must be 0 to 24. Trailing blanks are kept.
std::string CellBuffer::line_text(int line) const {
    std::string out;
    for (int column = 0; column < kScreenColumns; ++column) {
        const std::uint8_t ch = at(line, column).character;
        // A cell holding byte 0 is written as a space instead of going through the code page
        // mapping.
        append_utf8(out, ch == 0 ? U' ' : cp437_to_unicode(ch));
    }
    return out;
}

std::string CellBuffer::dump() const {
    std::string out;
    for (int line = 0; line < kScreenLines; ++line) {
        out += line_text(line);
        out += '\n';
    }
    return out;
}

}  // namespace talvorn::screen
