// SPDX-License-Identifier: GPL-3.0-or-later
// The printer route's printing of lines: advances and page breaks, the line's text and
// line-draw runs, colour codes, and the diversion after a failed write.
#include "popups/err001.hpp"
#include "print/colour_codes.hpp"
#include "print/line_writer.hpp"
#include "print/print_messages.hpp"
#include "print/printer_route.hpp"

namespace talvorn::print {

namespace {

using platform::PrinterStatus;

// Prints one line request: a page break alone, or the empty lines asked for followed by the line
// in pieces. Text and line-draw pieces are written in their own fonts, while colour pieces only
// change the printer's colours. A piece that fails to print abandons the job, and the false result
// passes up through write_line() so that print_line() stops before using the discarded handle.
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void PrinterRoute::print_line(PrintRequest& request, const Advance& advance) {
    // A page break is the whole request: its text is not printed and its info value is left
    // unchanged.
    if (advance.new_page) {
        status_ = printer_.control(handle_, platform::kPrinterNewPage);
        return;
    }
    // With empty_lines at 2, two line ends go out before the text.
    for (int empty = 0; empty < advance.empty_lines; ++empty) {
        line_end();
    }
    if (!write_line(request)) {
        return;
    }
    read_printer_information(request);
}

bool PrinterRoute::write_line(PrintRequest& request) {
    // The line before may have ended in the line-draw font, so the text font is set again to match
    // the starting value of font_kind.
    set_font(request);
    PieceKind font_kind = PieceKind::Text;
    const std::string_view line(request.print_text.data(), request.print_text.size());
    for (const LinePiece& piece : split_line(line)) {
        if (piece.kind == PieceKind::Colour) {
            if (const auto entry = colour_entry(piece.bytes)) {
                // One of the two colours comes from the code and the other is set to white: a text
                // code gives coloured text on white, any other group white text on the colour. A
                // code without an entry prints nothing.
                const bool text = entry->group == ColourGroup::Text;
                const platform::Rgb coloured = entry->colour;
                const std::uint16_t first =
                    text ? platform::kPrinterTextColour : platform::kPrinterBackgroundColour;
                const std::uint16_t second =
                    text ? platform::kPrinterBackgroundColour : platform::kPrinterTextColour;
                status_ =
                    printer_.set_color(handle_, first, coloured.red, coloured.green, coloured.blue);
                status_ = printer_.set_color(handle_, second, platform::kWhite.red,
                                             platform::kWhite.green, platform::kWhite.blue);
            }
            continue;
        }
        // The font changes only where the kind does: text, draw, draw, text needs two changes.
        // Colour pieces skip this test and leave the font as it is.
        if (piece.kind != font_kind) {
            font_kind = piece.kind;
            if (piece.kind == PieceKind::LineDraw) {
                // current_font_ is not touched, so set_font() can return to it at the next text
                // piece.
                status_ = printer_.set_font(handle_, kLineDraw, font_size_, platform::kFontRegular);
            } else {
                set_font(request);
            }
        }
        if (!write_run(piece.bytes)) {
            return false;
        }
    }
    line_end();
    return true;
}

bool PrinterRoute::write_run(const std::string& run) {
    status_ = printer_.write(handle_, run.data(), static_cast<std::uint32_t>(run.size()));
    if (status_ != PrinterStatus::ok) {
        abandon_after_failed_write();
        return false;
    }
    return true;
}

void PrinterRoute::line_end() {
    status_ = printer_.write(handle_, kLineEnd.data(), static_cast<std::uint32_t>(kLineEnd.size()));
}

void PrinterRoute::abandon_after_failed_write() {
    // Half a job is never printed: it is dropped, and the rest goes to the junk file.
    printer_.discard(handle_);
    // With the mark cleared, later requests, close() and the destructor all leave the discarded
    // handle alone.
    job_open_ = false;
    failed_ = true;
    popups::show_message(screen_, kPrinterErrorOrJobAborted);
    divert_to_junk_file(storage_);
}

}  // namespace talvorn::print
