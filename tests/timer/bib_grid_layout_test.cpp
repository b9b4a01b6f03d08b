// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/bib_grid_layout.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "timer/model/finish_table.hpp"

namespace talvorn::timer {
namespace {

// Checks that cell numbers, grid pages and screen places map to each other in both directions. A
// page holds 333 cells, filled down 25 lines and then four characters to the right, which leaves a
// short last column of eight cells. Tables pin the edges of columns and pages; a sweep then
// compares drawing with hit-testing over the complete grid.
TEST(BibGridLayout, CellPositions) {
    struct Case {
        int cell;
        int line;
        int column;
    };
    // Cell 400 is the 67th of page 2: two full columns take 50 cells, so it is the 17th of the
    // third column, which starts at 1 + 2 * 4 = 9.
    const Case cases[] = {
        {1, 1, 1},    {25, 25, 1},  {26, 1, 5},    {50, 25, 5},  {51, 1, 9},
        {326, 1, 53}, {333, 8, 53}, {334, 1, 1},   {400, 17, 9}, {666, 8, 53},
        {667, 1, 1},  {999, 8, 53}, {300, 25, 45}, {301, 1, 49}, {325, 25, 49},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid_cell_position(c.cell), (ScreenPosition{c.line, c.column}))
            << "cell " << c.cell;
    }
}

TEST(BibGridLayout, PagesOfCells) {
    const std::pair<int, int> cases[] = {{1, 1}, {333, 1}, {334, 2}, {666, 2}, {667, 3}, {999, 3}};
    for (const auto& [cell, page] : cases) {
        EXPECT_EQ(grid_page_of(cell), page) << "cell " << cell;
    }
    EXPECT_EQ(first_cell_of_page(1), 1);
    EXPECT_EQ(first_cell_of_page(2), 334);
    EXPECT_EQ(first_cell_of_page(3), 667);
}

TEST(BibGridLayout, GridRegion) {
    struct Case {
        int line;
        int column;
        bool inside;
    };
    const Case cases[] = {
        {1, 1, true},   {25, 52, true}, {25, 53, false}, {8, 53, true},   {8, 56, true},
        {9, 53, false}, {9, 54, false}, {1, 57, false},  {0, 1, false},   {26, 1, false},
        {1, 0, false},  {17, 52, true}, {16, 56, false}, {19, 54, false}, {24, 54, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(in_grid_region(c.line, c.column), c.inside)
            << "line " << c.line << " column " << c.column;
    }
}

TEST(BibGridLayout, HitTestOutsideRegionOrPageIsNone) {
    EXPECT_FALSE(grid_cell_at(1, 9, 54).has_value());
    EXPECT_FALSE(grid_cell_at(1, 12, 60).has_value());
    EXPECT_FALSE(grid_cell_at(0, 1, 1).has_value());
    EXPECT_FALSE(grid_cell_at(4, 1, 1).has_value());
}

// Every character of every drawn cell hits that cell, and every place of the
// region hits exactly one cell whose drawn characters cover it.
TEST(BibGridLayout, DrawingAndHitTestAgree) {
    std::set<std::pair<int, int>> covered;
    for (int k = 1; k <= kGridCellCount; ++k) {
        const ScreenPosition where = grid_cell_position(k);
        for (int i = 0; i < kGridCellWidth; ++i) {
            ASSERT_EQ(grid_cell_at(grid_page_of(k), where.line, where.column + i), k)
                << "cell " << k << " character " << i;
            // Pages reuse the same screen places, so only page 1 is collected: cell 334 would
            // collide with cell 1. A failed insert means two cells overlap.
            if (grid_page_of(k) == 1) {
                EXPECT_TRUE(covered.emplace(where.line, where.column + i).second);
            }
        }
    }
    for (int line = 1; line <= 25; ++line) {
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(in_grid_region(line, column), covered.count({line, column}) == 1)
                << "line " << line << " column " << column;
        }
    }
}

TEST(BibGridLayout, ColumnColours) {
    // Cell columns start four characters apart and alternate in colour, so red ones are eight
    // apart.
    for (int column : {1, 9, 17, 25, 33, 41, 49}) {
        EXPECT_TRUE(is_red_grid_column(column)) << column;
    }
    for (int column : {5, 13, 21, 29, 37, 45, 53}) {
        EXPECT_FALSE(is_red_grid_column(column)) << column;
    }
}

}  // namespace
}  // namespace talvorn::timer
