// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

#include "screen/cell_buffer.hpp"

namespace talvorn::screen {

struct CellChange {
    int line = 0;  // 0-based
    int column = 0;
    Cell cell;

    bool operator==(const CellChange&) const = default;
};

// Which cells of a new frame differ from what the terminal shows, so that only
// those are sent. Before the first frame, and after forget (the window was
// cleared or covered), nothing is known to be shown and every cell counts.
class FrameDiff {
  public:
    // The cells of `frame` that differ from the last frame, line by line and
    // left to right; `frame` is what is shown from then on (only the changed
    // cells are copied). The span holds until the next call.
    std::span<const CellChange> changes(const CellBuffer& frame);

    // The terminal no longer shows the last frame: the next one is sent whole.
    void forget() { shown_valid_ = false; }

    // The last frame given to changes(), whether or not the terminal still shows it.
    const CellBuffer& last_frame() const { return shown_; }

  private:
    CellBuffer shown_;
    bool shown_valid_ = false;
    std::vector<CellChange> changes_;
};

}  // namespace talvorn::screen
