// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <limits>

#include "screen/attribute.hpp"

namespace talvorn::screen {

// A terminal's colour numbers, in the order terminals (and the curses
// library's COLOR_* names) give them; 8 to 15 are the bright forms of 0 to 7.
enum TerminalColour : short {
    kTerminalBlack = 0,
    kTerminalRed = 1,
    kTerminalGreen = 2,
    kTerminalYellow = 3,
    kTerminalBlue = 4,
    kTerminalMagenta = 5,
    kTerminalCyan = 6,
    kTerminalWhite = 7,
    kTerminalBright = 8,  // added to one of the above
};

// How a cell's attribute shows on a terminal. With 16 colours or more, each
// of the text palette's colours as itself; with 8, bright foregrounds become
// bold and light backgrounds their dark twins; with fewer, no colours at all:
// bright foregrounds are bold and any background but black shows reversed.
struct CellLook {
    bool coloured = false;  // foreground and background apply, as a colour pair
    short foreground = 0;   // TerminalColour numbers, 0 to 15
    short background = 0;
    bool bold = false;
    bool reverse = false;

    bool operator==(const CellLook&) const = default;
};

CellLook cell_look(Attribute attribute, int terminal_colours);

// The colour pairs made so far, one per foreground and background, each made
// when it is first needed while the terminal has pair numbers left. Pair 0 is
// the terminal's own colours: it is what a cell gets when no pair can be made.
class ColourPairs {
  public:
    // A new screen, with pair numbers 1 to pair_count - 1 to give out.
    void reset(int pair_count) {
        pairs_ = {};
        next_ = 1;
        pair_count_ = pair_count;
    }

    // The pair for the colours (0 to 15 each). A new pair is made by
    // make(pair, foreground, background), which says whether the terminal
    // took it; one it refused is asked for again the next time.
    template <class Make>
    short pair_for(short foreground, short background, Make&& make) {
        short& pair =
            pairs_[static_cast<std::size_t>(foreground)][static_cast<std::size_t>(background)];
        if (pair == 0 && next_ < pair_count_ && next_ < std::numeric_limits<short>::max()) {
            if (make(next_, foreground, background)) {
                pair = next_++;
            }
        }
        return pair;
    }

  private:
    std::array<std::array<short, 16>, 16> pairs_{};
    short next_ = 1;
    int pair_count_ = 0;
};

}  // namespace talvorn::screen
