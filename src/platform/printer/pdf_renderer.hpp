// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer/paper_size.hpp"
#include "platform/printer/rgb.hpp"

namespace talvorn::platform {

// Where the next text goes, for the information block.
struct PageState {
    double page_width = 0;
    double page_height = 0;
    int lines_per_page = 0;
    int columns_per_line = 0;
    int line = 1;  // from 1
    int page = 1;  // from 1
    double font_size = 0;
};

// Page margins in points. The left margin and the clip at the right let a 95-character line
// of 10-point Liberation Mono (12 characters per inch) fit across A4 or Letter in portrait;
// 36 points at top and bottom leave room for about 64 (A4) or 60 (Letter) lines of 10 points.
inline constexpr double kMarginLeft = 18;
inline constexpr double kMarginRight = 6;
inline constexpr double kMarginTop = 36;
inline constexpr double kMarginBottom = 36;
// Line pitch as a multiple of the font size.
inline constexpr double kLineSpacing = 1.2;
// A landscape sheet is 72 points shorter than a portrait one is wide, and the print module
// asks for 2 points more there: at the portrait scale a 54-line report page would need two
// sheets. So landscape text is set at 3/4 of the size asked (12 points print as 9), its
// lines 1.05 sizes apart (the glyphs' ink spans less than that): 55 lines fit on A4 turned,
// 57 on Letter, and 95 columns take 513 of their 770 or 720 points. Portrait is unchanged.
inline constexpr double kLandscapeScale = 0.75;
inline constexpr double kLandscapeLineSpacing = 1.05;

// Lays code page 437 text out on PDF pages with pango and cairo: fixed line pitch, no
// wrapping (text past the printable width is clipped), a new page when one is full.
// Line-draw runs take exactly one cell of the text font per character, so frames join and
// the text after them keeps its columns.
class PdfRenderer {
  public:
    // `page` as it is to be printed (landscape: wider than tall). `title` is code page 437.
    PdfRenderer(PaperSize page, std::string_view title);
    ~PdfRenderer();
    PdfRenderer(const PdfRenderer&) = delete;
    PdfRenderer& operator=(const PdfRenderer&) = delete;

    // False once drawing has failed; the job cannot be printed then.
    bool ok() const;

    // Text written after these uses the font given (size in points, style bits kFont*).
    void set_text_font(const std::string& family, double size, std::uint32_t style);
    void set_line_draw_font(const std::string& family, double size);
    void set_text_colour(Rgb colour);
    void set_background_colour(Rgb colour);

    // Code page 437 text; CR LF (or a lone LF) ends the line, a lone CR is dropped.
    void write(std::string_view bytes);

    // Ends the current page; the next text starts a new one. A break that no text follows
    // makes no page (a job never ends in a blank sheet).
    void new_page();

    PageState state() const;

    // Ends the document: the PDF, or nullopt when drawing failed.
    std::optional<std::string> finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvorn::platform
