// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talvorn::platform {

// Identifies one open print job. Never 0 for an open job; open sets it to 0 when it fails.
using PrinterHandle = std::uint32_t;

// Result of every printer routine. Only ok (0) means success; the other values say why not.
enum class PrinterStatus : std::uint16_t {
    ok = 0,
    no_such_job = 1,     // the handle names no open job
    no_scheduler = 2,    // the print system did not answer
    no_destination = 3,  // there is no printer to send to, or the chosen one is unknown
    cancelled = 4,       // the operator cancelled the choice of printer
    font_rejected = 5,   // no installed font stands for the name; the previous font stays
    bad_argument = 6,    // a request, colour kind or flag this interface does not know
    render_failed = 7,   // the pages could not be drawn
    output_failed = 8,   // the PDF file could not be written
    submit_failed = 9,   // the print system did not take the job in time
};

// Open flags: always 16, plus portrait or landscape, plus the alternate-printer choice.
inline constexpr std::uint32_t kPrinterOpenAlternate = 1;
inline constexpr std::uint32_t kPrinterOpenPortrait = 4;
inline constexpr std::uint32_t kPrinterOpenLandscape = 8;
inline constexpr std::uint32_t kPrinterOpenBase = 16;

// Font styles; one at a time is what callers send, but the bits combine.
inline constexpr std::uint32_t kFontRegular = 0;
inline constexpr std::uint32_t kFontItalic = 1;
inline constexpr std::uint32_t kFontUnderline = 2;
inline constexpr std::uint32_t kFontBold = 8;

// The font name that prints code page 437 box-drawing characters (179 to 223).
inline constexpr std::string_view kLineDrawFontName = "MF LINEDRAW";

// Control requests.
inline constexpr std::uint16_t kPrinterNewPage = 2;

// Colour kinds.
inline constexpr std::uint16_t kPrinterTextColour = 1;
inline constexpr std::uint16_t kPrinterBackgroundColour = 2;

// One text slot of the information block: a capacity and the caller's reference to its own
// buffer. This interface fills no text buffers and leaves the slots as the caller set them.
struct PrinterTextSlot {
    std::uint32_t capacity = 255;
    std::uint32_t buffer = 0;
};

// The 108-byte printer information block. The caller sets size and the text slots; info()
// fills the other fields and never touches those two. All numbers are native 4-byte integers.
struct PrinterInformationBlock {
    std::uint32_t size = 108;            // bytes 0-3
    std::uint32_t page_width = 0;        // bytes 4-7: page width in points, as oriented
    std::uint32_t page_height = 0;       // bytes 8-11: page height in points, as oriented
    std::uint32_t lines_per_page = 0;    // bytes 12-15: lines that fit at the current size
    std::uint32_t columns_per_line = 0;  // bytes 16-19: characters of the current font that fit
    std::uint32_t line = 0;              // bytes 20-23: line the next text goes on, from 1
    std::uint32_t count = 0;             // bytes 24-27: page the next text goes on, from 1
    std::uint32_t font_size = 0;         // bytes 28-31: size in points now in use
    std::array<std::uint32_t, 7> reserved{};      // bytes 32-59: always 0
    std::array<PrinterTextSlot, 6> text_slots{};  // bytes 60-107
};
static_assert(sizeof(PrinterInformationBlock) == 108);
static_assert(offsetof(PrinterInformationBlock, count) == 24);
static_assert(offsetof(PrinterInformationBlock, text_slots) == 60);

// The printer routines the print module drives, one call per command or piece of a line.
// The module decides nothing about rendering: fonts, line layout, page size and paging are
// the implementation's business.
class PrinterRoutines {
  public:
    virtual ~PrinterRoutines() = default;

    // Opens a job titled document_title. open_flags: see kPrinterOpen*; landscape when 8 is
    // set, portrait otherwise; with 1 set the operator picks the printer. parent_window is 0.
    virtual PrinterStatus open(PrinterHandle& handle, std::string_view document_title,
                               std::uint32_t open_flags, std::uint32_t parent_window) = 0;

    // Text written after this call uses the named font (matched without regard to case).
    // Size 0 stands for 10 points. Style: see kFont*. On a rejection the previous font stays.
    virtual PrinterStatus set_font(PrinterHandle handle, std::string_view font_name,
                                   std::uint32_t size_points, std::uint32_t style) = 0;

    // Code page 437 bytes placed after the previous text of the current line. Carriage
    // return + line feed ends the line (a lone line feed does too; a lone carriage return is
    // dropped). Text beyond the printable width is clipped; a full page continues on a new one.
    virtual PrinterStatus write(PrinterHandle handle, const char* bytes, std::uint32_t length) = 0;

    // kPrinterNewPage ends the current page; the next text starts a new one.
    virtual PrinterStatus control(PrinterHandle handle, std::uint16_t request) = 0;

    // Colour of the given kind (kPrinterTextColour, kPrinterBackgroundColour) for the text
    // written after it; components 0 to 255 (larger values count as 255).
    virtual PrinterStatus set_color(PrinterHandle handle, std::uint16_t kind, std::uint16_t red,
                                    std::uint16_t green, std::uint16_t blue) = 0;

    // Fills the information block (see PrinterInformationBlock).
    virtual PrinterStatus info(PrinterHandle handle, PrinterInformationBlock& block) = 0;

    // Ends the job and hands its pages to the print system. The handle is closed whatever
    // the result; a non-zero status means the pages did not get there.
    virtual PrinterStatus close(PrinterHandle handle) = 0;

    // Ends an abandoned job without printing anything (after a failed write, or when no
    // default font was accepted).
    virtual PrinterStatus discard(PrinterHandle handle) = 0;
};

}  // namespace talvorn::platform
