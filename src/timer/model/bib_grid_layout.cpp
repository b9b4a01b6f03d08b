// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/bib_grid_layout.hpp"

#include "timer/model/finish_table.hpp"

namespace talvorn::timer {

int grid_page_of(int cell) {
    return (cell - 1) / kCellsPerPage + 1;
}

int first_cell_of_page(int page) {
    return kCellsPerPage * (page - 1) + 1;
}

ScreenPosition grid_cell_position(int cell) {
    const int p = cell - kCellsPerPage * ((cell - 1) / kCellsPerPage);
    return ScreenPosition{(p - 1) % kGridLines + 1, kGridCellWidth * ((p - 1) / kGridLines) + 1};
}

bool in_grid_region(int line, int column) {
    if (line < 1 || line > kGridLines || column < 1) {
        return false;
    }
    const int full_columns_end = (kGridColumns - 1) * kGridCellWidth;  // 52
    if (column <= full_columns_end) {
        return true;
    }
    return column <= kGridColumns * kGridCellWidth && line <= kShortGridColumnLines;
}

std::optional<int> grid_cell_at(int page, int line, int column) {
    if (page < 1 || page > kPageCount || !in_grid_region(line, column)) {
        return std::nullopt;
    }
    return kCellsPerPage * (page - 1) + kGridLines * ((column - 1) / kGridCellWidth) + line;
}

bool is_red_grid_column(int column) {
    return ((column - 1) / kGridCellWidth) % 2 == 0;
}

}  // namespace talvorn::timer
