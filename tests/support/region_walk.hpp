// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "screen/cell_buffer.hpp"
#include "screen/cp437.hpp"
#include "screen/screen_table.hpp"

namespace talvorn::testing {

// A 1-based screen cell.
struct Cell {
    int line = 1;
    int column = 1;
};

// The corner cells of a region (one or two of them for a region one cell high or wide).
inline std::vector<Cell> corners_of(const screen::Region& r) {
    std::vector<Cell> out{{r.first_line, r.first_column}, {r.first_line, r.last_column}};
    if (r.last_line != r.first_line) {
        out.push_back({r.last_line, r.first_column});
        out.push_back({r.last_line, r.last_column});
    }
    if (r.first_column == r.last_column) {
        out.erase(out.begin() + 1);
    }
    return out;
}

// The cells just outside each corner: beside it on its line, and above or below it.
inline std::vector<Cell> just_outside(const screen::Region& r) {
    return {
        {r.first_line, r.first_column - 1}, {r.first_line, r.last_column + 1},
        {r.last_line, r.first_column - 1},  {r.last_line, r.last_column + 1},
        {r.first_line - 1, r.first_column}, {r.first_line - 1, r.last_column},
        {r.last_line + 1, r.first_column},  {r.last_line + 1, r.last_column},
    };
}

// The cells of one line of the region as UTF-8 text, as the screen shows them.
inline std::string shown_in(const screen::CellBuffer& cells, const screen::Region& r, int line) {
    std::string cp437;
    for (int column = r.first_column; column <= r.last_column; ++column) {
        cp437.push_back(static_cast<char>(cells.at(line - 1, column - 1).character));
    }
    return screen::cp437_to_utf8(cp437);
}

}  // namespace talvorn::testing
