// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/cell_buffer.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/model/finish_table.hpp"

namespace talvorn::timer {

// Drawing of the bib grid and the two results columns into the cell buffer.
// Everything is drawn from the table alone, so any region can be redrawn at
// any time (after an operation, or for a whole new screen).

// Blanks the grid area white on white and draws the bibs of the page shown.
void draw_grid_page(const FinishTable& table, screen::CellBuffer& cells);

// One cell of the page shown: its bib in its column's colour, or four white
// blanks once its bib is used. Cells of other pages are left alone.
void draw_grid_cell(const FinishTable& table, int cell, screen::CellBuffer& cells);

// The last ten times, from the times top slot, on lines 12 to 21, columns 60 to 70.
void draw_times_column(const FinishTable& table, screen::CellBuffer& cells);

// The last ten bibs, from the bibs top slot, on lines 12 to 21, columns 72 to 79,
// with the picked bib highlighted while a change is pending.
void draw_bibs_column(const FinishTable& table, screen::CellBuffer& cells);

// The picked bib in black on light red, when a change is pending and its row is shown.
void draw_picked_bib(const FinishTable& table, screen::CellBuffer& cells);

// Draws the regions an operation reported. The bell is the caller's to ring.
void apply(const TableEffects& effects, const FinishTable& table, screen::CellBuffer& cells);

}  // namespace talvorn::timer
