// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/line_writer.hpp"

#include "platform/cp437.hpp"

namespace talvorn::print {

// Gathers characters into a run and stores it whenever the kind changes, a colour code begins or
// the line ends. The text AB, a colour code with digits 12 and the text C give three pieces: Text
// AB, Colour 12, Text C.
std::vector<LinePiece> split_line(std::string_view line) {
    std::vector<LinePiece> pieces;
    LinePiece run;
    auto end_run = [&] {
        // Skipping an empty run means that a code at the start of the line, or two in a row, adds
        // no empty piece.
        if (!run.bytes.empty()) {
            pieces.push_back(run);
            run.bytes.clear();
        }
    };
    std::size_t p = 0;
    while (p < line.size()) {
        const char c = line[p];
        if (c == kCarriageReturn) {
            break;
        }
        if (c == kEscape) {
            end_run();
            if (line.size() - p < kColourCodeLength) {
                break;
            }
            pieces.push_back(LinePiece{PieceKind::Colour, std::string(line.substr(p + 3, 2))});
            p += kColourCodeLength;
            continue;
        }
        const PieceKind kind = platform::is_cp437_line_draw(static_cast<std::uint8_t>(c))
                                   ? PieceKind::LineDraw
                                   : PieceKind::Text;
        if (kind != run.kind) {
            end_run();
            run.kind = kind;
        }
        run.bytes.push_back(c);
        ++p;
    }
    end_run();
    return pieces;
}

}  // namespace talvorn::print
