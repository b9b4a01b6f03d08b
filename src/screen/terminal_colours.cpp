// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminal_colours.hpp"

namespace talvorn::screen {

namespace {

// The text palette's order (black, blue, green, cyan, red, magenta, brown,
// grey) in terminal colour numbers.
constexpr std::array<short, 8> kPaletteToTerminal = {
    kTerminalBlack, kTerminalBlue,    kTerminalGreen,  kTerminalCyan,
    kTerminalRed,   kTerminalMagenta, kTerminalYellow, kTerminalWhite};

// Fits an attribute's colours to what the terminal can show. With 16 or more colours both keep
// their bright bit; with 8 to 15 a bright foreground turns bold and a bright background loses its
// brightness; below 8 only bold and reverse are left. The table is indexed by the low three bits
// alone, which keeps the index from 0 to 7.
short dark(int colour) {
    return kPaletteToTerminal[static_cast<std::size_t>(colour & 7)];
}

short as_is(int colour) {
    return static_cast<short>(dark(colour) + (colour & kTerminalBright));
}

bool bright(int colour) {
    return (colour & kTerminalBright) != 0;
}

}  // namespace

CellLook cell_look(Attribute attribute, int terminal_colours) {
    const int fg = foreground_of(attribute);
    const int bg = background_of(attribute);
    CellLook look;
    if (terminal_colours >= 16) {
        look.coloured = true;
        look.foreground = as_is(fg);
        look.background = as_is(bg);
    } else if (terminal_colours >= 8) {
        look.coloured = true;
        look.foreground = dark(fg);
        look.background = dark(bg);
        look.bold = bright(fg);
    } else {
        // Without colours, each background other than black looks the same: reversed.
        look.reverse = bg != kBlack;
        look.bold = bright(fg);
    }
    return look;
}

}  // namespace talvorn::screen
