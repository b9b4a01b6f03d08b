// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/printer/system_printer.hpp"
#include "support/case_names.hpp"
#include "support/cups_server.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

namespace fs = std::filesystem;

// Runs print jobs through SystemPrinter into a PDF file and reads the result back with PDF tools,
// as text, page count, font list or pixels. PrintFileJob holds the temporary folder, the
// environment, the printer and the current job handle. A test opens a job, sends text, fonts and
// colours, and closes it before it looks at the file. The printer is built on its first use, so a
// test must change the environment before that.
const std::string kCrLf = "\r\n";

// Fills up with blanks but never cuts: text longer than the width keeps its full length.
std::string padded(std::string text, std::size_t width = 500) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

// A printer that writes each job to a PDF file in a temporary directory.
class PrintFileJob : public ::testing::Test {
  protected:
    PrintFileJob() {
        environment_.print_file = pdf();
        environment_.paper_name = "a4";
    }

    fs::path pdf() const { return dir_.path() / "report.pdf"; }

    PrinterStatus put(std::string_view bytes) {
        return printer().write(handle_, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // The text's status is checked here and only the status of the line end is returned, so a
    // caller that ignores the result still notices a failed text write.
    PrinterStatus line(std::string_view text) {
        EXPECT_EQ(put(text), PrinterStatus::ok);
        return put(kCrLf);
    }
    // A line-draw run as the print module sends it: switch, write, switch back.
    void line_draw(std::string_view bytes, std::uint32_t size = 10) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(printer().set_font(handle_, "MF LINEDRAW", size, 0), PrinterStatus::ok);
        ASSERT_EQ(put(bytes), PrinterStatus::ok);
        ASSERT_EQ(printer().set_font(handle_, "COURIER NEW", size, 0), PrinterStatus::ok);
    }
    // Every job starts in 10-point type, which the pixel and column sums below rely on: lines of
    // 12 points and cells of 6 points.
    void open(std::uint32_t flags = kPrinterOpenBase | kPrinterOpenPortrait) {
        ASSERT_EQ(printer().open(handle_, "MORVA REPORT", flags, 0), PrinterStatus::ok);
        ASSERT_NE(handle_, 0u);
        ASSERT_EQ(printer().set_font(handle_, "COURIER NEW", 10, 0), PrinterStatus::ok);
    }
    // One results report page as the print module sends it: a blank line and
    // the page heading, a blank line and the column heading, then 50 rows of
    // five groups, the font set before each line. `group_text(row, group)`
    // gives one group of a row.
    template <typename GroupText>
    void report_page(int page, std::uint32_t points, GroupText group_text) {
        ASSERT_EQ(printer().set_font(handle_, "COURIER NEW", points, 0), PrinterStatus::ok);
        // An open job is already on page 1; asking for a new page there too would shift every page
        // number by one.
        if (page > 1) {
            printer().control(handle_, kPrinterNewPage);
        }
        put(kCrLf);
        line(padded("12/18/26                 XC Race                  RESULTS" +
                    std::string(22, ' ') + "PAGE " + std::to_string(page)));
        put(kCrLf);
        line(
            padded(" FIN  BIB  TIME     FIN  BIB  TIME     FIN  BIB  TIME     FIN  BIB  TIME"
                   "     FIN  BIB  TIME    "));
        for (int row = 1; row <= 50; ++row) {
            std::string text;
            // Callers number the places down the columns as row + 50 * group, so neighbours in a
            // row are 50 apart: row 1 holds 1, 51, 101, 151 and 201.
            for (int group = 0; group < 5; ++group) {
                text += group_text(row, group);
            }
            ASSERT_EQ(printer().set_font(handle_, "COURIER NEW", points, 0), PrinterStatus::ok);
            line(padded(text));
            // Asked after every row, so a job that stops answering in the middle of a page fails
            // at that row.
            info();
        }
    }
    // With a place of up to three digits and a bib of up to four, a group is 19 characters, so
    // five groups take 95 columns.
    static std::string report_group(int place, int bib) {
        char cell[48];
        std::snprintf(cell, sizeof cell, "%3d. %4d 12:34.5  ", place, bib);
        return cell;
    }
    PrinterInformationBlock info() {
        PrinterInformationBlock block;
        EXPECT_EQ(printer().info(handle_, block), PrinterStatus::ok);
        return block;
    }
    // pdftotext's pages are separated by form feeds.
    std::string page_text(int page) const {
        const std::string text = testing::pdf_text(pdf());
        std::size_t start = 0;
        // Moves past one form feed for each page before the one wanted: for page 2 it skips one.
        // When the text runs out, start stays npos and the result is an empty string.
        for (int p = 1; p < page && start != std::string::npos; ++p) {
            start = text.find('\f', start);
            start = start == std::string::npos ? start : start + 1;
        }
        if (start == std::string::npos) {
            return {};
        }
        // If no form feed follows, find gives npos and the count becomes huge; substr then stops
        // at the end of the text.
        return text.substr(start, text.find('\f', start) - start);
    }

    // Built on the first call from environment_ as it is then. Changes made to environment_ before
    // that call take effect; a test that needs another printer replaces printer_ itself.
    SystemPrinter& printer() {
        if (!printer_) {
            printer_ = std::make_unique<SystemPrinter>(environment_, nullptr);
        }
        return *printer_;
    }

    // Declared first and so destroyed last: the printer is gone before the folder it writes to.
    testing::TempDir dir_;
    PrinterEnvironment environment_;
    std::unique_ptr<SystemPrinter> printer_;
    // Zero stands for no job: open must give something else, and a failed open sets it back to
    // zero.
    PrinterHandle handle_ = 0;
};

// Characters (not bytes) from the start of the line to `at`.
std::size_t column_of(const std::string& text, std::size_t at) {
    const auto line_start = text.rfind('\n', at);
    std::size_t column = 0;
    for (auto i = line_start == std::string::npos ? 0 : line_start + 1; i < at; ++i) {
        // UTF-8 continuation bytes have the top bits 10 and are not counted, so the three bytes of
        // a box character (E2 94 80 for U+2500) make one column.
        column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return column;
}

// pdftotext -layout chooses its own spacing: compare words with single blanks between them.
std::string squeezed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' || (!out.empty() && out.back() != ' ' && out.back() != '\n')) {
            out += c;
        }
    }
    std::string trimmed;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!(out[i] == ' ' && (i + 1 == out.size() || out[i + 1] == '\n'))) {
            trimmed += out[i];
        }
    }
    return trimmed;
}

TEST_F(PrintFileJob, TwoPagesWithFramesAndColourReadBack) {
    open();
    ASSERT_EQ(line(padded("12/18/26                 XC Race                  RESULTS"
                          "                      PAGE 1")),
              PrinterStatus::ok);
    // The bytes are code page 437 frame characters and must read back as Unicode: DA, C4 and BF as
    // U+250C, U+2500 and U+2510. The eight C4 bytes match the eight characters of " FRAMED "
    // below.
    line_draw("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    put(kCrLf);
    line_draw("\xB3");
    // The colour changes in the middle of a line, between the two frame sides, and must not move
    // the text that follows.
    ASSERT_EQ(printer().set_color(handle_, kPrinterTextColour, 255, 0, 0), PrinterStatus::ok);
    put(" FRAMED ");
    ASSERT_EQ(printer().set_color(handle_, kPrinterTextColour, 0, 0, 0), PrinterStatus::ok);
    line_draw("\xB3");
    put(kCrLf);
    line_draw("\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
    put(kCrLf);
    ASSERT_EQ(printer().control(handle_, kPrinterNewPage), PrinterStatus::ok);
    line(
        padded("12/18/26                 XC Race                  RESULTS"
               "                      PAGE 2"));
    line(padded("251.   101 12:34.5"));
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);

    EXPECT_EQ(testing::pdf_page_count(pdf()), 2);
    EXPECT_EQ(testing::pdf_info_field(pdf(), "Title"), "MORVA REPORT");
    const std::string first = page_text(1);
    EXPECT_NE(first.find("XC Race"), std::string::npos) << first;
    EXPECT_NE(first.find("PAGE 1"), std::string::npos) << first;
    EXPECT_NE(first.find("\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510"),
              std::string::npos)
        << first;
    // Compared without squeezing, so the blanks beside the frame sides must survive the font and
    // colour changes.
    EXPECT_NE(first.find("\u2502 FRAMED \u2502"), std::string::npos) << first;
    EXPECT_NE(first.find("\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518"),
              std::string::npos)
        << first;
    const std::string second = page_text(2);
    EXPECT_NE(second.find("PAGE 2"), std::string::npos) << second;
    // Squeezed because the three blanks before 101 may come back as another number.
    EXPECT_NE(squeezed(second).find("251. 101 12:34.5"), std::string::npos) << second;
    EXPECT_EQ(second.find("PAGE 1"), std::string::npos) << second;
}

TEST_F(PrintFileJob, LineDrawRunsKeepTheColumnsOfTheText) {
    open();
    put("AB");
    // Six box characters stand where the plain line below has 012345, so CD should land in the
    // same place in both.
    line_draw("\xC4\xC4\xC4\xC4\xC4\xC4");
    line("CD");
    line("AB012345CD");
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    const std::string text = testing::pdf_text(pdf());
    const auto frame = text.find("AB\u2500\u2500\u2500\u2500\u2500\u2500CD");
    const auto plain = text.find("AB012345CD");
    ASSERT_NE(frame, std::string::npos) << text;
    ASSERT_NE(plain, std::string::npos) << text;
    // Each box character takes one cell: both lines start in the same column.
    EXPECT_EQ(column_of(text, frame), column_of(text, plain)) << text;
}

// Pixels of the page that are close to the colour given.
int pixels_near(const testing::PageImage& image, int red, int green, int blue) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const auto p = image.at(x, y);
            if (std::abs(p.red - red) < 60 && std::abs(p.green - green) < 60 &&
                std::abs(p.blue - blue) < 60) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(PrintFileJob, ColoursApplyToTheTextWrittenAfterThem) {
    open();
    line("black before");
    printer().set_color(handle_, kPrinterTextColour, 255, 0, 0);
    // The background is set apart from the text colour, and each setting holds until it is
    // changed; the red line is printed on white.
    printer().set_color(handle_, kPrinterBackgroundColour, 255, 255, 255);
    line("RED RED RED RED");
    printer().set_color(handle_, kPrinterBackgroundColour, 0, 0, 255);
    printer().set_color(handle_, kPrinterTextColour, 255, 255, 255);
    line("WHITE ON BLUE");
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);

    const auto image = testing::pdf_page_image(pdf(), 1, 144);
    ASSERT_TRUE(image.has_value());
    // Line pitch 12 points at 144 dpi: 24 pixels. Lines start 36 points (72 pixels) down.
    const int red_line_top = 72 + 24;
    // The blue text is the third line: its top is at 72 + 2 * 24 = 120 pixels and its middle at
    // 132.
    const int blue_line_middle = 72 + 48 + 12;
    int red = 0;
    for (int y = red_line_top; y < red_line_top + 24; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const auto p = image->at(x, y);
            // Counts clearly red pixels inside the second line only, so red that began a line
            // early or late would not help to reach the limit.
            red += p.red > 200 && p.green < 80 && p.blue < 80 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 50);
    // The background fills the whole run: 13 cells of 6 points from the left margin.
    const auto inside = image->at(36 + 2 * 12 * 6 + 6, blue_line_middle);
    EXPECT_LT(inside.red + inside.green, 60);
    EXPECT_GT(inside.blue, 200);
    const auto after = image->at(36 + 14 * 12 + 6, blue_line_middle);
    EXPECT_GT(after.red + after.green + after.blue, 3 * 240) << "background past the run";
    // The run is 156 by 24 pixels, 3744 in all. Half of that is asked for, since the white letters
    // cover a part.
    EXPECT_GT(pixels_near(*image, 0, 0, 255), 13 * 12 * 12);
}

struct PageSizeCase {
    const char* paper;
    std::uint32_t flags;
    double width;
    double height;
};

void PrintTo(const PageSizeCase& c, std::ostream* out) {
    *out << c.paper << " flags " << c.flags;
}

class PageSize : public PrintFileJob, public ::testing::WithParamInterface<PageSizeCase> {};

TEST_P(PageSize, FollowsPaperAndOrientation) {
    // Must come before open, which builds the printer from the environment.
    environment_.paper_name = GetParam().paper;
    open(GetParam().flags);
    line("ORIENTATION");
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    const auto size = testing::pdf_page_size(pdf());
    ASSERT_TRUE(size.has_value());
    EXPECT_NEAR(size->width, GetParam().width, 0.5);
    EXPECT_NEAR(size->height, GetParam().height, 0.5);
}

// Flags 24 and 25 expect the same turned A4 page, so a difference of one there leaves the
// orientation alone. Letter is tried upright and turned as well.
INSTANTIATE_TEST_SUITE_P(Table, PageSize,
                         ::testing::Values(PageSizeCase{"a4", 20, 595.3, 841.9},
                                           PageSizeCase{"a4", 24, 841.9, 595.3},
                                           PageSizeCase{"a4", 25, 841.9, 595.3},
                                           PageSizeCase{"letter", 21, 612, 792},
                                           PageSizeCase{"letter", 24, 792, 612}),
                         ::talvorn::testing::CaseName{});

TEST_F(PrintFileJob, AReportPageFitsAndAFullPageGoesOnToTheNext) {
    open();
    PrinterInformationBlock block = info();
    EXPECT_EQ(block.size, 108u);
    EXPECT_EQ(block.count, 1u);
    EXPECT_EQ(block.line, 1u);
    EXPECT_EQ(block.font_size, 10u);
    // A4 at 10 points: (841.89 - 72) / 12 lines; 95 columns of 6 points fit the width.
    EXPECT_EQ(block.lines_per_page, 64u);
    EXPECT_GE(block.columns_per_line, 95u);
    for (int i = 1; i <= 64; ++i) {
        line(padded("LINE " + std::to_string(i)));
    }
    block = info();
    EXPECT_EQ(block.count, 2u) << "the next text goes on a new page";
    EXPECT_EQ(block.line, 1u);
    line("LINE 65");
    EXPECT_EQ(info().line, 2u);
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    EXPECT_EQ(testing::pdf_page_count(pdf()), 2);
    EXPECT_NE(page_text(1).find("LINE 64"), std::string::npos);
    EXPECT_NE(page_text(2).find("LINE 65"), std::string::npos);
}

// A landscape report page as the print module sends it: 12 points ("C12" plus 2), a blank
// line and the page heading, a blank line and the column heading, then 50 rows. Each page
// fits one sheet turned, on A4 and on Letter.
class LandscapeReport : public PrintFileJob, public ::testing::WithParamInterface<const char*> {};

TEST_P(LandscapeReport, EachPageFitsOneSheet) {
    environment_.paper_name = GetParam();
    open(kPrinterOpenBase | kPrinterOpenLandscape);
    constexpr int kPages = 3;
    for (int page = 1; page <= kPages; ++page) {
        // Page 3, row 50, group 4 gives place 250 and bib 3250. The page number in the thousands
        // makes each bib unique, so a row found on the wrong page can't pass.
        report_page(page, 12, [page](int row, int group) {
            return report_group(row + 50 * group, page * 1000 + row + 50 * group);
        });
        // Still the page just written: its 54 lines have not run over onto another sheet.
        EXPECT_EQ(info().count, static_cast<std::uint32_t>(page)) << "page " << page;
    }
    // Two blank lines, two headings and 50 rows make 54 lines.
    EXPECT_GE(info().lines_per_page, 54u);
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    EXPECT_EQ(testing::pdf_page_count(pdf()), kPages);
    const auto size = testing::pdf_page_size(pdf());
    ASSERT_TRUE(size.has_value());
    EXPECT_GT(size->width, size->height);
    for (int page = 1; page <= kPages; ++page) {
        const std::string text = squeezed(page_text(page));
        EXPECT_NE(text.find("PAGE " + std::to_string(page)), std::string::npos) << text;
        EXPECT_NE(text.find("FIN BIB TIME"), std::string::npos) << text;
        // The last row of the page, all five groups of it: no column is clipped.
        const std::string last_row = std::to_string(page * 1000 + 250) + " 12:34.5";
        EXPECT_NE(text.find(last_row), std::string::npos) << "page " << page << ":\n" << text;
        // The line end in front shows that row 50 starts its own line; squeezing has removed the
        // blank that pads the place to three digits.
        EXPECT_NE(text.find("\n50. " + std::to_string(page * 1000 + 50)), std::string::npos)
            << text;
    }
}

// GoogleTest allows only letters, digits and underscores in these names, which the paper names
// satisfy as they are.
INSTANTIATE_TEST_SUITE_P(Papers, LandscapeReport, ::testing::Values("a4", "letter"),
                         [](const auto& test) { return std::string(test.param); });

TEST_F(PrintFileJob, NewPageRequestsCountButNoneEndsTheJobInABlankSheet) {
    open();
    line("FIRST");
    printer().control(handle_, kPrinterNewPage);
    EXPECT_EQ(info().count, 2u);
    // Asked for on a page with no text, this still moves on: page 2 stays blank and THIRD lands on
    // page 3.
    printer().control(handle_, kPrinterNewPage);
    line("THIRD");
    // Leads to a page that gets no text, and closing leaves that page out: three pages, not four.
    printer().control(handle_, kPrinterNewPage);
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    EXPECT_EQ(testing::pdf_page_count(pdf()), 3);
    EXPECT_NE(page_text(3).find("THIRD"), std::string::npos);
}

TEST_F(PrintFileJob, TextBeyondThePrintableWidthIsClippedNotWrapped) {
    open();
    std::string text(200, ' ');
    // Columns 80 to 86 are inside the 95 or more that fit on A4 at 10 points; column 150 is well
    // past the edge.
    text.replace(80, 7, "VISIBLE");
    text.replace(150, 6, "CLIPPD");
    line(text);
    line("NEXT");
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    const std::string printed = testing::pdf_text(pdf());
    EXPECT_NE(printed.find("VISIBLE"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("CLIPPD"), std::string::npos) << printed;
    EXPECT_EQ(testing::pdf_page_count(pdf()), 1);
}

TEST_F(PrintFileJob, ARejectedFontLeavesThePreviousOne) {
    open();
    EXPECT_EQ(printer().set_font(handle_, "NO SUCH FONT", 10, 0), PrinterStatus::font_rejected);
    // Accepted between two rejected fonts, so the last rejection has a bold font to leave in
    // place.
    EXPECT_EQ(printer().set_font(handle_, "COURIER NEW", 0, kFontBold), PrinterStatus::ok);
    EXPECT_EQ(info().font_size, 10u) << "size 0 prints at 10 points";
    EXPECT_EQ(printer().set_font(handle_, "LETTERGOTHICX", 12, 0), PrinterStatus::font_rejected);
    line("STILL PRINTED");
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    EXPECT_NE(testing::pdf_text(pdf()).find("STILL PRINTED"), std::string::npos);
    // STILL PRINTED is the only text in the job, so a bold face in the file shows that it was
    // printed with the font set before the rejection.
    EXPECT_NE(testing::run_command("pdffonts '" + pdf().string() + "'").find("LiberationMono-Bold"),
              std::string::npos);
}

struct StyleCase {
    std::uint32_t style;
    const char* face;  // as pdffonts names the embedded font
};

void PrintTo(const StyleCase& c, std::ostream* out) {
    *out << "style " << c.style;
}

class FontStyle : public PrintFileJob, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(FontStyle, PicksTheFace) {
    open();
    ASSERT_EQ(printer().set_font(handle_, "COURIER NEW", 10, GetParam().style), PrinterStatus::ok);
    line("STYLED");
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    const std::string fonts = testing::run_command("pdffonts '" + pdf().string() + "'");
    // The blank after the name matters: without it "LiberationMono" would also match
    // "LiberationMono-Bold" and the regular case could not fail on a wrong face. Only the end is
    // tied down, so a prefix before the name does no harm.
    EXPECT_NE(fonts.find(std::string(GetParam().face) + " "), std::string::npos) << fonts;
}

// Underline expects the regular face, so the line itself doesn't show in the font list; the pixel
// test of the underline covers it.
INSTANTIATE_TEST_SUITE_P(Table, FontStyle,
                         ::testing::Values(StyleCase{kFontRegular, "LiberationMono"},
                                           StyleCase{kFontItalic, "LiberationMono-Italic"},
                                           StyleCase{kFontBold, "LiberationMono-Bold"},
                                           StyleCase{kFontUnderline, "LiberationMono"}),
                         ::talvorn::testing::CaseName{});

// The longest run of dark pixels along one pixel row of the image.
int longest_dark_run(const testing::PageImage& image, int y) {
    int longest = 0;
    int run = 0;
    for (int x = 0; x < image.width; ++x) {
        const auto p = image.at(x, y);
        run = p.red + p.green + p.blue < 3 * 100 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST_F(PrintFileJob, UnderlineRunsUnderTheWholeText) {
    open();
    line("A B C D E F");
    ASSERT_EQ(printer().set_font(handle_, "COURIER NEW", 10, kFontUnderline), PrinterStatus::ok);
    line("A B C D E F");
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    const auto image = testing::pdf_page_image(pdf(), 1, 144);
    ASSERT_TRUE(image.has_value());
    // 144 dpi: lines of 24 pixels from 72 down; 11 cells of 12 pixels.
    int plain = 0;
    int underlined = 0;
    for (int y = 72; y < 72 + 24; ++y) {
        plain = std::max(plain, longest_dark_run(*image, y));
        // The underlined text is one line lower, so the same row of it is 24 pixels further down.
        underlined = std::max(underlined, longest_dark_run(*image, y + 24));
    }
    // In plain text the blanks between the letters break every run, which keeps it under one cell
    // of 12 pixels. The underline crosses the blanks: 11 cells make 132 pixels, and more than 120
    // are asked for.
    EXPECT_LT(plain, 12);
    EXPECT_GT(underlined, 10 * 12);
}

TEST_F(PrintFileJob, UnknownRequestsAreRefusedAndChangeNothing) {
    open();
    EXPECT_EQ(printer().control(handle_, 1), PrinterStatus::bad_argument);
    EXPECT_EQ(printer().set_color(handle_, 3, 0, 0, 0), PrinterStatus::bad_argument);
    EXPECT_EQ(printer().set_font(handle_, "COURIER NEW", 100000, 0), PrinterStatus::bad_argument);
    // After the refusals the job is still on page 1 at 10 points, as open left it.
    EXPECT_EQ(info().count, 1u);
    EXPECT_EQ(info().font_size, 10u);
}

TEST_F(PrintFileJob, ClosedAndUnknownHandlesAreRefused) {
    open();
    // The closed job's number is kept here and tried on every call, including a second close and a
    // discard.
    const PrinterHandle job = handle_;
    ASSERT_EQ(printer().close(job), PrinterStatus::ok);
    PrinterInformationBlock block;
    EXPECT_EQ(printer().write(job, "X", 1), PrinterStatus::no_such_job);
    EXPECT_EQ(printer().set_font(job, "COURIER NEW", 10, 0), PrinterStatus::no_such_job);
    EXPECT_EQ(printer().control(job, kPrinterNewPage), PrinterStatus::no_such_job);
    EXPECT_EQ(printer().set_color(job, kPrinterTextColour, 0, 0, 0), PrinterStatus::no_such_job);
    EXPECT_EQ(printer().info(job, block), PrinterStatus::no_such_job);
    EXPECT_EQ(printer().close(job), PrinterStatus::no_such_job);
    EXPECT_EQ(printer().discard(job), PrinterStatus::no_such_job);
    // Zero is refused like a closed job, so a handle left by a failed open can't reach a job.
    EXPECT_EQ(printer().write(0, "X", 1), PrinterStatus::no_such_job);
}

TEST_F(PrintFileJob, DiscardWritesNothingAndKeepsTheOldFile) {
    // Closed at the end of the statement, so the old report is on disk before the job opens.
    std::ofstream(pdf()) << "previous report";
    open();
    line("ABANDONED");
    ASSERT_EQ(printer().discard(handle_), PrinterStatus::ok);
    std::ifstream in(pdf());
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "previous report");
    // The old report should be the only entry left in the folder.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(PrintFileJob, OpenFailsWhenThePrintFileCannotBeMade) {
    // The parent folder does not exist, and the failure has to show at open, before any text is
    // sent.
    environment_.print_file = dir_.path() / "missing" / "report.pdf";
    // Starts with a value other than zero, so the check below proves that a failed open clears it.
    // The open helper can't be used here because it asserts success.
    handle_ = 77;
    EXPECT_EQ(printer().open(handle_, "MORVA REPORT", 20, 0), PrinterStatus::output_failed);
    EXPECT_EQ(handle_, 0u);
}

// The print file is made by the one replacing write, through the file system seam: a
// failed data sync or directory sync is a failed close, and the old file stays whole.
TEST_F(PrintFileJob, ThePrintFileIsKeptOnlyWhenSyncedAndItsDirectoryToo) {
    struct Case {
        const char* what;
        testing::FsCall call;
        bool old_file_kept;
    };
    // Data sync and rename fail before the new file takes the old one's place, so the old report
    // stays. The directory sync comes after the rename: the new report is already there, yet the
    // close must still report a failure.
    for (const Case& c : {Case{"data sync", testing::FsCall::Sync, true},
                          Case{"rename", testing::FsCall::Rename, true},
                          Case{"directory sync", testing::FsCall::SyncDirectory, false}}) {
        // Written again on each pass, since the directory sync case leaves another file in its
        // place.
        std::ofstream(pdf()) << "previous report";
        testing::FaultInjectingFileSystem files;
        files.add_fault(testing::fail_call(c.call, 0, EIO));
        // Replaces the fixture's printer with one that writes through the fault-injecting file
        // system.
        printer_ = std::make_unique<SystemPrinter>(environment_, nullptr, &files);
        open();
        line("NEW REPORT");
        EXPECT_EQ(printer().close(handle_), PrinterStatus::output_failed) << c.what;
        EXPECT_EQ(testing::read_bytes(pdf()) == "previous report", c.old_file_kept) << c.what;
        // One name in the folder means that no temporary file remains after the failure.
        EXPECT_EQ(testing::directory_names(dir_.path()).size(), 1u) << c.what;
    }
    testing::FaultInjectingFileSystem files;
    printer_ = std::make_unique<SystemPrinter>(environment_, nullptr, &files);
    open();
    line("NEW REPORT");
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    // A good close syncs the directory exactly once.
    EXPECT_EQ(files.calls(testing::FsCall::SyncDirectory), 1);
    EXPECT_NE(testing::pdf_text(pdf()).find("NEW REPORT"), std::string::npos);
}

TEST_F(PrintFileJob, InformationBlockLeavesTheCallersFields) {
    open();
    PrinterInformationBlock block;
    // Filled in beforehand to tell the two kinds of field apart: the text slot must come back
    // unchanged, while the reserved field is set to zero.
    block.text_slots[3] = PrinterTextSlot{255, 1234};
    block.reserved[0] = 99;
    ASSERT_EQ(printer().info(handle_, block), PrinterStatus::ok);
    EXPECT_EQ(block.size, 108u);
    EXPECT_EQ(block.text_slots[3].buffer, 1234u);
    EXPECT_EQ(block.reserved[0], 0u);
    // The page size is rounded to whole points: 595.28 gives 595 and 841.89 gives 842.
    EXPECT_EQ(block.page_width, 595u);
    EXPECT_EQ(block.page_height, 842u);
}

// The results report of 999 finishes: four pages of 54 lines. How fast it
// renders is measured by `make bench`, not here.
TEST_F(PrintFileJob, AFullReportPrintsOnFourPages) {
    open();
    for (int page = 1; page <= 4; ++page) {
        report_page(page, 10, [page](int row, int group) {
            const int place = (page - 1) * 250 + row + 50 * group;
            // The remainder keeps the place within three digits: in the last group of row 50 on
            // page 4 the place is 1000 and prints as 0, beside the full bib.
            return report_group(place % 1000, place);
        });
    }
    ASSERT_EQ(printer().close(handle_), PrinterStatus::ok);
    EXPECT_EQ(testing::pdf_page_count(pdf()), 4);
    // Row 49 of page 4 ends with 750 + 49 + 150 = 949 and 750 + 49 + 200 = 999. The line end after
    // them shows that the last group is whole and closes the row.
    EXPECT_NE(squeezed(page_text(4)).find("949. 949 12:34.5 999. 999 12:34.5\n"), std::string::npos)
        << page_text(4);
}

}  // namespace
}  // namespace talvorn::platform
