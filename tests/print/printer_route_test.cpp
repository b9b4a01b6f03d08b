// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/printer_route.hpp"
#include "print_fixture.hpp"

namespace talvorn::print {
namespace {

using testing::command;
using testing::full_line;
using testing::line;
using testing::PrintFixture;
using Calls = std::vector<std::string>;

const std::string kBoxes = "\xb3\xc4\xda";

// The printer route on an open job, with the calls of the open cleared.
struct OpenRoute : PrintFixture {
    // The members are built in this order, after the printer and screen of the base, so the
    // storage has to stay above the route that is built from it.
    PrintStorage storage;
    // The route is built before the constructor body sets the page format and end mode. The
    // landscape and end mode cases pass only if the route reads the storage later, when it opens
    // the job or handles a request.
    PrinterRoute route{printer, screen, storage};

    // Both settings are stored before the open, so the job starts with them in place. A failed
    // open is recorded by EXPECT_TRUE but does not stop the test body from running.
    explicit OpenRoute(PageFormat format = PageFormat::Portrait, EndMode end_mode = EndMode::None) {
        storage.options.page_format = format;
        storage.job.end_mode = end_mode;
        PrintRequest opening = command("OPEN");
        EXPECT_TRUE(route.open(opening));
        // Drops the open call and the trial of the default font, so an expected list starts with
        // the first call made by the request under test.
        printer.calls.clear();
    }

    // Handles the requests in order on the one open job and returns the whole call log since the
    // open, so a second use would return the earlier calls too. The requests are copies: whatever
    // the route writes back into them is lost here, which is why tests of info_value() call the
    // route directly.
    Calls handle(std::vector<PrintRequest> requests) {
        for (PrintRequest& request : requests) {
            route.handle(request, EndAction::ByEndMode);
        }
        return printer.calls;
    }
};

// The number in the open call starts at 20, with 4 added for landscape and 1 for the alternate
// printer, so both together give 25. The default font is tried at size 10.
TEST(PrinterRoute, OpensWithTheTitleAndFlagsAndChoosesTheDefaultFont) {
    struct Case {
        PageFormat format;
        bool alternate;
        const char* open;
    };
    const Case cases[] = {
        {PageFormat::Portrait, false, "open 20 MORVA REPORT"},
        {PageFormat::Landscape, false, "open 24 MORVA REPORT"},
        {PageFormat::Portrait, true, "open 21 MORVA REPORT"},
        {PageFormat::Landscape, true, "open 25 MORVA REPORT"},
    };
    for (const Case& c : cases) {
        PrintFixture f;
        PrintStorage storage;
        storage.options.page_format = c.format;
        storage.options.alternate_printer = c.alternate;
        PrinterRoute route(f.printer, f.screen, storage);
        PrintRequest request = command("OPEN");
        EXPECT_TRUE(route.open(request));
        EXPECT_EQ(f.printer.calls, (Calls{c.open, "font COURIER NEW 10 0"}));
        EXPECT_EQ(route.current_font().name(), "COURIER NEW");
        EXPECT_EQ(route.default_font().name(), "COURIER NEW");
        // The 10 of the font trial is not kept as the current size. It stays 0 until a size
        // command arrives, so later lines select their font with size 0.
        EXPECT_EQ(route.font_size(), 0u);
        // The command reads back filled with blanks to eight characters.
        EXPECT_EQ(request.command(), "OPEN    ");
    }
}

// Candidates are tried in a fixed order, COURIER NEW, COURIER, LETTER GOTHIC, and the trials stop
// at the first one the printer accepts. With the first two rejected, three font calls follow the
// open call.
TEST(PrinterRoute, TheDefaultFontIsTheFirstAccepted) {
    struct Case {
        std::set<std::string> rejected;
        // The trials expected after the open call, with the rejected ones included, since a
        // rejected font is logged as well.
        Calls fonts;
        const char* chosen;
    };
    const Case cases[] = {
        {{"COURIER NEW"}, {"font COURIER NEW 10 0", "font COURIER 10 0"}, "COURIER"},
        {{"COURIER NEW", "COURIER"},
         {"font COURIER NEW 10 0", "font COURIER 10 0", "font LETTER GOTHIC 10 0"},
         "LETTER GOTHIC"},
    };
    for (const Case& c : cases) {
        PrintFixture f;
        f.printer.rejected_fonts = c.rejected;
        PrintStorage storage;
        PrinterRoute route(f.printer, f.screen, storage);
        PrintRequest request = command("OPEN");
        EXPECT_TRUE(route.open(request));
        Calls expected{"open 20 MORVA REPORT"};
        expected.insert(expected.end(), c.fonts.begin(), c.fonts.end());
        EXPECT_EQ(f.printer.calls, expected);
        EXPECT_EQ(route.default_font().name(), c.chosen);
        // Lines print in it.
        f.printer.calls.clear();
        PrintRequest text = line("X");
        route.handle(text, EndAction::ByEndMode);
        // The line selects the chosen font again, now with size 0 instead of the 10 used in the
        // trial.
        EXPECT_EQ(f.printer.calls.front(), std::string("font ") + c.chosen + " 0 0");
    }
}

// One row of the command table: the requests are handled in order on a fresh job of the given
// format, and calls is the complete log they must leave, so an extra call fails as well.
struct CommandCase {
    // Serves as the test name, through the name generator of the suite, and as the text in failure
    // messages. GoogleTest needs the generated names to be unique within the suite.
    const char* name;
    PageFormat format;
    std::vector<PrintRequest> requests;
    Calls calls;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would show the raw bytes of the case.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture is empty because the page format differs by case; the body builds its own OpenRoute
// from the parameter.
class PrinterCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(PrinterCommand, MakesTheseCalls) {
    OpenRoute f(GetParam().format);
    EXPECT_EQ(f.handle(GetParam().requests), GetParam().calls);
}

const PageFormat kPortrait = PageFormat::Portrait;
const PageFormat kLandscape = PageFormat::Landscape;

// Landscape adds 2 to the portrait size: C10 gives 12 or 14, P10 gives 10 or 12. The P range of 1
// to 24 applies before that addition, so P24 in landscape reaches 26. A style replaces the one
// before it instead of joining it: BOLD then ITALIC ends at 1, not 9. Size and style are kept
// separately, so UNDER after C12 selects 10 with style 2, and the next line selects the same
// again.
INSTANTIATE_TEST_SUITE_P(
    Commands, PrinterCommand,
    ::testing::Values(
        CommandCase{"C10 portrait", kPortrait, {command("C10")}, {"font COURIER NEW 12 0", "info"}},
        CommandCase{"C12 portrait", kPortrait, {command("C12")}, {"font COURIER NEW 10 0", "info"}},
        CommandCase{"C15 portrait", kPortrait, {command("C15")}, {"font COURIER NEW 8 0", "info"}},
        CommandCase{"C17 portrait", kPortrait, {command("C17")}, {"font COURIER NEW 7 0", "info"}},
        CommandCase{
            "C10 landscape", kLandscape, {command("C10")}, {"font COURIER NEW 14 0", "info"}},
        CommandCase{
            "C12 landscape", kLandscape, {command("C12")}, {"font COURIER NEW 12 0", "info"}},
        CommandCase{
            "C15 landscape", kLandscape, {command("C15")}, {"font COURIER NEW 10 0", "info"}},
        CommandCase{
            "C17 landscape", kLandscape, {command("C17")}, {"font COURIER NEW 9 0", "info"}},
        CommandCase{"P01 portrait", kPortrait, {command("P01")}, {"font COURIER NEW 1 0", "info"}},
        CommandCase{"P10 portrait", kPortrait, {command("P10")}, {"font COURIER NEW 10 0", "info"}},
        CommandCase{"P24 portrait", kPortrait, {command("P24")}, {"font COURIER NEW 24 0", "info"}},
        CommandCase{
            "P10 landscape", kLandscape, {command("P10")}, {"font COURIER NEW 12 0", "info"}},
        CommandCase{
            "P24 landscape", kLandscape, {command("P24")}, {"font COURIER NEW 26 0", "info"}},
        CommandCase{"BOLD", kPortrait, {command("BOLD")}, {"font COURIER NEW 0 8", "info"}},
        CommandCase{"ITALIC", kPortrait, {command("ITALIC")}, {"font COURIER NEW 0 1", "info"}},
        CommandCase{"UNDER", kPortrait, {command("UNDER")}, {"font COURIER NEW 0 2", "info"}},
        CommandCase{"BOLD-REL", kPortrait, {command("BOLD-REL")}, {"font COURIER NEW 0 0", "info"}},
        CommandCase{"BOLD then ITALIC is italic only",
                    kPortrait,
                    {command("BOLD"), command("ITALIC"), line("T")},
                    {"font COURIER NEW 0 8", "info", "font COURIER NEW 0 1", "info",
                     "font COURIER NEW 0 1", "info", "write " + full_line("T"), "eol", "info"}},
        CommandCase{"size and style last for later lines",
                    kPortrait,
                    {command("C12"), command("UNDER"), line("T")},
                    {"font COURIER NEW 10 0", "info", "font COURIER NEW 10 2", "info",
                     "font COURIER NEW 10 2", "info", "write " + full_line("T"), "eol", "info"}},
        CommandCase{"R6 R8 R12 R36 and OPEN do nothing",
                    kPortrait,
                    {command("R6"), command("R8"), command("R12"), command("R36"), command("OPEN")},
                    {}},
        CommandCase{
            "a point size above 24 prints the line",
            kPortrait,
            {[] {
                // The request carries both a text and a command word. When the word is not
                // accepted as a command, the route prints the text, so this shows that 25 is
                // already out of range.
                PrintRequest r = line("P25 TEXT");
                r.set_command("P25");
                return r;
            }()},
            {"font COURIER NEW 0 0", "info", "write " + full_line("P25 TEXT"), "eol", "info"}},
        CommandCase{"P00 prints the line",
                    kPortrait,
                    {[] {
                        // The lower end of the range: zero is not taken as a size, and the line
                        // prints with the size unchanged.
                        PrintRequest r = line("Z");
                        r.set_command("P00");
                        return r;
                    }()},
                    {"font COURIER NEW 0 0", "info", "write " + full_line("Z"), "eol", "info"}},
        CommandCase{
            "an unknown word prints the line",
            kPortrait,
            {[] {
                // A word that matches no command is treated the same way, so the text is not lost.
                PrintRequest r = line("WORDS");
                r.set_command("XYZZY");
                return r;
            }()},
            {"font COURIER NEW 0 0", "info", "write " + full_line("WORDS"), "eol", "info"}}),
    testing::case_name<CommandCase>);

// Builds the text of a FONT request: a two-byte length, high byte first, then the name. ARIAL
// becomes the bytes 0 and 5 followed by its five letters.
PrintRequest font_request(std::string_view name) {
    PrintRequest request = command("FONT");
    std::string bytes;
    // For short names this byte is zero, so the text is built in a std::string, which keeps its
    // length; a plain C string would end here.
    bytes.push_back(static_cast<char>(name.size() >> 8));
    bytes.push_back(static_cast<char>(name.size() & 0xFF));
    bytes += name;
    request.set_text(bytes);
    return request;
}

// FONT selects the font at once, and the following line selects it again before writing. The count
// read from the printer comes back in the request as three digits.
TEST(PrinterRoute, FontUsesTheNamedFontWhenAccepted) {
    OpenRoute f;
    f.printer.info_count = 4;
    PrintRequest font = font_request("ARIAL");
    f.route.handle(font, EndAction::ByEndMode);
    PrintRequest text = line("A");
    f.route.handle(text, EndAction::ByEndMode);
    EXPECT_EQ(f.printer.calls, (Calls{"font ARIAL 0 0", "info", "font ARIAL 0 0", "info",
                                      "write " + full_line("A"), "eol", "info"}));
    EXPECT_EQ(font.info_value(), "004");
    EXPECT_EQ(f.route.current_font().name(), "ARIAL");
}

// The rejected name is tried once and then forgotten: the next line goes back to COURIER NEW. The
// printer information is still read after the failure, so the caller gets 002 and not a stale
// value.
TEST(PrinterRoute, FontRejectedKeepsTheCurrentFontAndStillReadsTheInformation) {
    OpenRoute f;
    f.printer.rejected_fonts = {"NO SUCH FONT"};
    f.printer.info_count = 2;
    PrintRequest font = font_request("NO SUCH FONT");
    f.route.handle(font, EndAction::ByEndMode);
    PrintRequest text = line("A");
    f.route.handle(text, EndAction::ByEndMode);
    EXPECT_EQ(f.printer.calls, (Calls{"font NO SUCH FONT 0 0", "info", "font COURIER NEW 0 0",
                                      "info", "write " + full_line("A"), "eol", "info"}));
    EXPECT_EQ(font.info_value(), "002");
    EXPECT_EQ(f.route.current_font().name(), "COURIER NEW");
}

// Only the font name goes back to the default. The size 8 set by C15 under ARIAL is kept for
// COURIER NEW.
TEST(PrinterRoute, FontRelGoesBackToTheDefaultFont) {
    OpenRoute f;
    PrintRequest font = font_request("ARIAL");
    PrintRequest back = command("FONT-REL");
    PrintRequest size = command("C15");
    f.route.handle(font, EndAction::ByEndMode);
    f.route.handle(size, EndAction::ByEndMode);
    f.route.handle(back, EndAction::ByEndMode);
    EXPECT_EQ(f.printer.without_info(),
              (Calls{"font ARIAL 0 0", "font ARIAL 8 0", "font COURIER NEW 8 0"}));
}

// The value is filled with zeros on the left, and a larger count keeps its last three digits, so
// 1234 becomes 234.
TEST(PrinterRoute, PrinterInfoValueIsThePageCountInThreeDigits) {
    for (const auto& [count, digits] : std::vector<std::pair<std::uint32_t, std::string>>{
             {0, "000"}, {3, "003"}, {42, "042"}, {999, "999"}, {1234, "234"}}) {
        OpenRoute f;
        f.printer.info_count = count;
        PrintRequest request = line("A");
        // Puts in a value that no count can produce, so a route that left the field alone would
        // fail.
        request.set_printer_info_value("xyz");
        f.route.handle(request, EndAction::ByEndMode);
        EXPECT_EQ(request.info_value(), digits);
    }
}

// One row of the line table: a single request on a new portrait job with no size, style or font
// command before it.
struct LineCase {
    const char* name;
    PrintRequest request;
    Calls calls;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintedLine : public ::testing::TestWithParam<LineCase> {};

// The calls show how the route cuts a line into runs, with a new write wherever the font or colour
// changes or a code is taken out.
TEST_P(PrintedLine, IsWrittenInTheseRuns) {
    OpenRoute f;
    EXPECT_EQ(f.handle({GetParam().request}), GetParam().calls);
}

// Builds a colour code. With two digits it takes 6 bytes, which count towards the length of the
// line although they are not printed.
std::string colour_code(std::string_view digits) {
    return std::string("\x1b*v") + std::string(digits) + "S";
}

// Selected at the start of a printed line and again after a box drawing run, each time followed by
// an info call.
const std::string kCourierLine = "font COURIER NEW 0 0";
// Selected for a run of box drawing bytes, with no info call after it.
const std::string kLineDrawFont = "font MF LINEDRAW 0 0";

// Advance 03 gives 3 - 1 = 2 empty lines first; 99 sends the page control and drops the text. A
// carriage return ends the text, but the line end is still written. The remaining lengths add up
// to 500: 2 + 3 + 495 around the box drawing, 9 + 6 + 485 around a colour code. A text colour also
// sets the background to white, and a background colour sets the text to white. At position 496
// only 5 bytes are left, too few for a 6-byte code, so the text stops there.
INSTANTIATE_TEST_SUITE_P(
    Lines, PrintedLine,
    ::testing::Values(
        LineCase{"advance 01 is the line only",
                 line("ONE", "01"),
                 {kCourierLine, "info", "write " + full_line("ONE"), "eol", "info"}},
        LineCase{
            "advance 03 leaves two empty lines first",
            line("THREE", "03"),
            {"eol", "eol", kCourierLine, "info", "write " + full_line("THREE"), "eol", "info"}},
        LineCase{"advance 99 is a new page and no text", line("NOT PRINTED", "99"), {"control 2"}},
        LineCase{"a blank advance is the line only",
                 line("BLANK", "  "),
                 {kCourierLine, "info", "write " + full_line("BLANK"), "eol", "info"}},
        LineCase{"a carriage return at position 1 writes only the line end",
                 line("\rTEXT"),
                 {kCourierLine, "info", "eol", "info"}},
        LineCase{"text, box drawing, text",
                 line("AB" + kBoxes + "CD"),
                 {kCourierLine, "info", "write AB", kLineDrawFont, "write " + kBoxes, kCourierLine,
                  "info", "write " + full_line("CD").substr(0, 495), "eol", "info"}},
        LineCase{
            "a text colour code at position 10",
            line("123456789" + colour_code("12") + "REST"),
            {kCourierLine, "info", "write 123456789", "colour 1 255 0 0", "colour 2 255 255 255",
             "write " + full_line("REST").substr(0, 485), "eol", "info"}},
        LineCase{"a background colour code",
                 line("A" + colour_code("46") + "B\r"),
                 {kCourierLine, "info", "write A", "colour 2 0 0 255", "colour 1 255 255 255",
                  "write B", "eol", "info"}},
        LineCase{"06 is teal text",
                 line(colour_code("06") + "B\r"),
                 {kCourierLine, "info", "colour 1 0 128 128", "colour 2 255 255 255", "write B",
                  "eol", "info"}},
        LineCase{"an unknown colour code vanishes and changes nothing",
                 line("AB" + colour_code("99") + "CD\r"),
                 {kCourierLine, "info", "write AB", "write CD", "eol", "info"}},
        LineCase{"an escape at position 496 ends the text",
                 line(std::string(495, '-') + "\x1b*v12"),
                 {kCourierLine, "info", "write " + std::string(495, '-'), "eol", "info"}}),
    testing::case_name<LineCase>);

// C12 gives size 10 and BOLD gives style 8. The line drawing font takes the 10 but is selected
// with style 0. COURIER NEW is still selected first, although the line starts with box drawing,
// and the carriage return ends the line before any switch back.
TEST(PrinterRoute, ALineDrawRunUsesTheSizeButNotTheStyle) {
    OpenRoute f;
    f.handle({command("C12"), command("BOLD"), line(kBoxes + "\r")});
    EXPECT_EQ(f.printer.without_info(),
              (Calls{"font COURIER NEW 10 0", "font COURIER NEW 10 8", "font COURIER NEW 10 8",
                     "font MF LINEDRAW 10 0", "write " + kBoxes, "eol"}));
}

// One row of the ending table: the end mode is in place before the job opens, then a single word
// is handled.
struct EndCase {
    const char* name;
    EndMode end_mode;
    const char* word;
    Calls calls;
    // Checked apart from the calls, so the route's own view of the job has to agree with what the
    // printer was told.
    bool still_open;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class EndingCommand : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndingCommand, ClosesTheJobOrStartsANewPage) {
    OpenRoute f(PageFormat::Portrait, GetParam().end_mode);
    EXPECT_EQ(f.handle({command(GetParam().word)}), GetParam().calls);
    EXPECT_EQ(f.route.job_open(), GetParam().still_open);
}

// The end mode decides what RESET does: with None it closes the job, with MultiReport or Copies it
// sends the same page control as advance 99 and the job stays open for more lines.
INSTANTIATE_TEST_SUITE_P(
    Ends, EndingCommand,
    ::testing::Values(
        EndCase{"RESET without START closes", EndMode::None, "RESET", {"close"}, false},
        EndCase{
            "RESET after START is a new page", EndMode::MultiReport, "RESET", {"control 2"}, true},
        EndCase{"HALT closes", EndMode::Halt, "HALT", {"close"}, false},
        EndCase{
            "RESET in a copies job is a new page", EndMode::Copies, "RESET", {"control 2"}, true}),
    testing::case_name<EndCase>);

// The first RESET closes the job because the end mode is None. The line, the size command and the
// second RESET must then leave no call, so the printer is not closed twice.
TEST(PrinterRoute, NothingReachesAClosedJob) {
    OpenRoute f;
    f.handle({command("RESET"), line("AFTER"), command("C12"), command("RESET")});
    EXPECT_EQ(f.printer.calls, (Calls{"close"}));
}

}  // namespace
}  // namespace talvorn::print
