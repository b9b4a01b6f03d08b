// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace talvorn::timer {

// Where the bib grid sits on the timing screen. Drawing and click handling
// both go through these functions, so a drawn cell and a click on it agree.
// Positions are 1-based screen lines (1 to 25) and columns (1 to 80).

inline constexpr int kGridLines = 25;
inline constexpr int kGridCellWidth = 4;
inline constexpr int kGridColumns = 14;          // grid columns 0 to 13
inline constexpr int kShortGridColumnLines = 8;  // grid column 13 holds lines 1 to 8 only

struct ScreenPosition {
    int line = 0;
    int column = 0;

    bool operator==(const ScreenPosition&) const = default;
};

// Page (1 to 3) that holds cell 1 to 999.
int grid_page_of(int cell);

// First cell number of a page: 1, 334, 667.
int first_cell_of_page(int page);

// Line and first column of cell 1 to 999 on its page.
ScreenPosition grid_cell_position(int cell);

// Whether the place is on the clickable grid: columns 1 to 52 of every line,
// and columns 53 to 56 of lines 1 to 8.
bool in_grid_region(int line, int column);

// The cell under a place while the given page (1 to 3) is shown; none outside the grid region.
std::optional<int> grid_cell_at(int page, int line, int column);

// Whether a cell starting at this column is drawn in the red colour (grid columns
// 0, 2, ..., 12 at columns 1, 9, ..., 49) rather than the grey one.
bool is_red_grid_column(int column);

}  // namespace talvorn::timer
