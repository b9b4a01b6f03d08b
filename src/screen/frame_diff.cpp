// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/frame_diff.hpp"

namespace talvorn::screen {

std::span<const CellChange> FrameDiff::changes(const CellBuffer& frame) {
    changes_.clear();
    for (int line = 0; line < kScreenLines; ++line) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const Cell& cell = frame.at(line, column);
            Cell& shown = shown_.at(line, column);
            if (shown_valid_ && shown == cell) {
                continue;
            }
            changes_.push_back(CellChange{line, column, cell});
            shown = cell;
        }
    }
    shown_valid_ = true;
    return changes_;
}

}  // namespace talvorn::screen
