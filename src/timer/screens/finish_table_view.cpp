// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/finish_table_view.hpp"

#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/text_forms.hpp"
#include "timer/screens/results_panel_columns.hpp"

namespace talvorn::timer {

namespace {

using screen::CellBuffer;

// The grid area: columns 1 to 56 down to line 16, columns 1 to 52 below.
constexpr int kGridWideLines = 16;
constexpr int kGridWideColumns = 56;
constexpr int kGridNarrowColumns = 52;

// CellBuffer counts from 0.
void put(CellBuffer& cells, int line, int column, std::string_view text, screen::Attribute a) {
    cells.write_text(line - 1, column - 1, text, a);
}

void blank(CellBuffer& cells, int line, int column, int count, screen::Attribute a) {
    cells.fill(line - 1, column - 1, count, ' ', a);
}

screen::Attribute cell_attribute(int column) {
    return is_red_grid_column(column) ? screen::kBlackOnLightRed : screen::kGreyOnBlack;
}

// The range test comes first because grid_page_of has an answer for cell 0 as well.
bool cell_on_page_shown(const FinishTable& table, int cell) {
    return cell >= 1 && cell <= kGridCellCount && grid_page_of(cell) == table.grid_page;
}

int picked_row_line(const FinishTable& table) {
    if (!table.change_pending || table.bibs_top_slot < 1) {
        return 0;
    }
    const int row = table.picked_slot - table.bibs_top_slot;
    // The slot is read last: by then the row test has shown that picked_slot is not below the top
    // slot, which is at least 1.
    if (row < 0 || row >= kPanelRows || table.picked_slot >= table.next_bib_slot ||
        !table.slot(table.picked_slot).has_bib()) {
        return 0;
    }
    return kPanelFirstLine + row;
}

}  // namespace

void draw_grid_page(const FinishTable& table, CellBuffer& cells) {
    for (int line = 1; line <= kGridLines; ++line) {
        const int width = line <= kGridWideLines ? kGridWideColumns : kGridNarrowColumns;
        // The whole area is cleared first, so nothing stays from the page shown before and the
        // loop below can pass over cells whose bib is used.
        blank(cells, line, 1, width, screen::kWhiteOnWhite);
    }
    const int first = first_cell_of_page(table.grid_page);
    for (int k = first; k < first + kCellsPerPage && k <= kGridCellCount; ++k) {
        if (table.cell(k).bib != 0) {
            draw_grid_cell(table, k, cells);
        }
    }
}

void draw_grid_cell(const FinishTable& table, int cell, CellBuffer& cells) {
    // A change to a cell on another page draws nothing now; draw_grid_page shows it when that page
    // comes up.
    if (!cell_on_page_shown(table, cell)) {
        return;
    }
    const ScreenPosition where = grid_cell_position(cell);
    const int bib = table.cell(cell).bib;
    if (bib == 0) {
        blank(cells, where.line, where.column, kGridCellWidth, screen::kWhiteOnWhite);
    } else {
        put(cells, where.line, where.column, bib_form(bib), cell_attribute(where.column));
    }
}

void draw_times_column(const FinishTable& table, CellBuffer& cells) {
    for (int r = 0; r < kPanelRows; ++r) {
        blank(cells, kPanelFirstLine + r, kTimesFirstColumn, kTimesWidth, screen::kWhiteOnGreen);
    }
    if (table.times_top_slot < 1) {
        return;
    }
    for (int r = 0; r < kPanelRows; ++r) {
        const int s = table.times_top_slot + r;
        if (s >= table.next_time_slot || s > kSlotCount || !table.slot(s).has_time()) {
            break;
        }
        const FinishSlot& slot = table.slot(s);
        const std::string row = place_form(s) + " " + clock_form(slot.minutes, slot.seconds_tenths);
        put(cells, kPanelFirstLine + r, kTimesFirstColumn, row, screen::kWhiteOnGreen);
    }
}

void draw_bibs_column(const FinishTable& table, CellBuffer& cells) {
    for (int r = 0; r < kPanelRows; ++r) {
        blank(cells, kPanelFirstLine + r, kBibsFirstColumn, kBibsWidth, screen::kWhiteOnGreen);
    }
    if (table.bibs_top_slot < 1) {
        return;
    }
    for (int r = 0; r < kPanelRows; ++r) {
        const int s = table.bibs_top_slot + r;
        if (s >= table.next_bib_slot || s > kSlotCount || !table.slot(s).has_bib()) {
            break;
        }
        const std::string row = place_form(s) + " " + bib_form(table.slot(s).bib);
        put(cells, kPanelFirstLine + r, kBibsFirstColumn, row, screen::kWhiteOnGreen);
    }
    // Must follow the rows, which would otherwise paint the highlighted bib white on green again.
    draw_picked_bib(table, cells);
}

// Adds the highlight but takes none away: when the pick moves or ends, draw_bibs_column has to
// repaint the rows.
void draw_picked_bib(const FinishTable& table, CellBuffer& cells) {
    const int line = picked_row_line(table);
    if (line != 0) {
        put(cells, line, kBibColumn, bib_form(table.slot(table.picked_slot).bib),
            screen::kBlackOnLightRed);
    }
}

// Larger regions take the place of the smaller ones inside them: a page redraw covers the single
// cells, and a bibs column redraw already ends with the picked bib. The table must hold the
// operation's result by now, because the effects say only where to draw, not what.
void apply(const TableEffects& effects, const FinishTable& table, CellBuffer& cells) {
    if (effects.grid_page) {
        draw_grid_page(table, cells);
    } else {
        for (int cell : effects.grid_cells) {
            // A 0 in the list is an unused entry, not a cell.
            if (cell != 0) {
                draw_grid_cell(table, cell, cells);
            }
        }
    }
    if (effects.times_column) {
        draw_times_column(table, cells);
    }
    if (effects.bibs_column) {
        draw_bibs_column(table, cells);
    } else if (effects.picked_bib) {
        draw_picked_bib(table, cells);
    }
}

}  // namespace talvorn::timer
