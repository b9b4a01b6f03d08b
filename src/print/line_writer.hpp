// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorn::print {

// How a printed line breaks into writes: runs of ordinary text in the current font, runs of
// box-drawing characters (code page 437, 179 to 223) in the line-draw font, and colour codes.
enum class PieceKind { Text, LineDraw, Colour };

struct LinePiece {
    PieceKind kind = PieceKind::Text;
    std::string bytes;  // the run; for a colour code its two digits

    bool operator==(const LinePiece&) const = default;
};

inline constexpr char kCarriageReturn = '\r';
inline constexpr char kEscape = '\x1b';
inline constexpr std::size_t kColourCodeLength = 6;

// The pieces of a line, in order. A carriage return ends the line; so does an escape too
// close to the end to hold a whole colour code, for nothing past the line is read. Spaces
// are text like any other character, trailing ones included.
std::vector<LinePiece> split_line(std::string_view line);

}  // namespace talvorn::print
