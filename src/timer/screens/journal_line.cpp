// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/journal_line.hpp"

#include <string>

namespace talvorn::timer {

std::string_view journal_line_text(const JournalTrouble& trouble) {
    if (trouble.not_written) {
        return kJournalNotWrittenLine;
    }
    if (trouble.folder_made_again) {
        return kStateFolderRemovedLine;
    }
    return {};
}

void draw_journal_line(std::string_view text, screen::Attribute blank, screen::CellBuffer& cells) {
    if (text.empty()) {
        cells.fill(kJournalLine - 1, kJournalLineColumn - 1, kJournalLineWidth, ' ', blank);
        return;
    }
    std::string padded(text.substr(0, kJournalLineWidth));
    padded.resize(static_cast<std::size_t>(kJournalLineWidth), ' ');
    cells.write_text(kJournalLine - 1, kJournalLineColumn - 1, padded, screen::kBlackOnLightRed);
}

}  // namespace talvorn::timer
