// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "screen/cell_buffer.hpp"

namespace talvorn::timer {

// A line of the timing screen that tells what is wrong with the race journal
// without a box: a box would take the operator's next click, a bib's. It
// stands in the cells the layout leaves blank between the clock and the
// results panel (line 8, columns 57 to 80), and stays while the trouble lasts.
inline constexpr int kJournalLine = 8;
inline constexpr int kJournalLineColumn = 57;
inline constexpr int kJournalLineWidth = 24;

inline constexpr std::string_view kJournalNotWrittenLine = "RACE JOURNAL NOT WRITTEN";
inline constexpr std::string_view kStateFolderRemovedLine = "STATE FOLDER WAS REMOVED";

struct JournalTrouble {
    bool not_written = false;        // until a write succeeds again
    bool folder_made_again = false;  // for the rest of the race
};

// What the line says ("" when nothing is wrong); a journal not written comes first.
std::string_view journal_line_text(const JournalTrouble& trouble);

// Draws the text, or blanks in `blank` when it is "".
void draw_journal_line(std::string_view text, screen::Attribute blank, screen::CellBuffer& cells);

}  // namespace talvorn::timer
