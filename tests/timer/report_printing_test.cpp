// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/file_system.hpp"
#include "platform/printer/system_printer.hpp"
#include "print/destination_chooser.hpp"
#include "print/qel145wc.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"
#include "support/cups_server.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"
#include "timer/files/results_report.hpp"

namespace talvorn::timer {
namespace {

using namespace std::chrono_literals;

// A page holds 250 places, so 260 fill the first and put ten on the second.
constexpr int kFinishes = 260;
const platform::CalendarDate kDate{2026, 3, 7};

// Each value follows from the place, so a mixed-up cell shows. Place 260 gets bib 360, 20 minutes
// (10 + 260 % 50) and 260 tenths, which is 26.0 s.
FinishTable table_with(int finishes) {
    FinishTable table;
    for (int s = 1; s <= finishes; ++s) {
        table.slot(s).bib = static_cast<std::uint16_t>(s + 100);
        table.slot(s).minutes = static_cast<std::uint8_t>(10 + s % 50);
        table.slot(s).seconds_tenths = static_cast<std::uint16_t>(s % 600);
    }
    // The loop writes the slots directly, so both ends have to be set by hand, one past the last
    // filled slot.
    table.next_time_slot = finishes + 1;
    table.next_bib_slot = finishes + 1;
    return table;
}

// Runs of blanks as one space: pdftotext does not keep every column gap.
std::string squeezed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\f';
        // Blanks at the start are dropped, but a run at the end leaves one space. A form feed
        // counts as a blank too, so page breaks can only be found in the raw text.
        if (blank && (out.empty() || out.back() == ' ')) {
            continue;
        }
        out.push_back(blank ? ' ' : c);
    }
    return out;
}

// The form a line takes in the saved file: at most 136 columns, no blanks at the end, then CR LF.
// For a blank line find_last_not_of() gives npos, and npos + 1 wraps to 0, so everything is erased
// and only the line end is left.
std::string stored(std::string record) {
    record.resize(std::min<std::size_t>(record.size(), 136));
    record.erase(record.find_last_not_of(' ') + 1);
    return record + "\r\n";
}

// The report sent through a real print module on the headless screen.
struct ReportPrinting : ::testing::Test {
    platform::ManualClock clock;
    screen::HeadlessTerminal terminal{clock};
    screen::ScreenServices screen{terminal, clock};
    talvorn::testing::TempDir directory;
    platform::PosixFileSystem files;
    FinishTable table = table_with(kFinishes);

    // The terminal is started before the screen uses it, and mouse support is switched on before
    // init_mouse(), because the tests answer the print screen with clicks. The handle and buttons
    // are only there to be filled in.
    ReportPrinting() {
        terminal.start();
        screen.set_mouse_support(true);
        screen::MouseHandle handle = 0;
        std::uint16_t buttons = 0;
        screen.init_mouse(handle, buttons);
    }

    // Returns only when the report is done, so a test has to queue its clicks before calling this.
    // The module is gone by the time the output is looked at.
    void print_report(platform::PrinterRoutines& printer) {
        auto module = print::make_print_module(screen, printer, files, directory.path());
        print_results_report(table, "XC Race", kDate, *module);
    }
};

TEST_F(ReportPrinting, TwoHundredSixtyFinishesPrintAsTwoPages) {
    talvorn::testing::CupsServer server;
    platform::PrinterEnvironment environment;
    environment.cups_server = server.socket_path();
    environment.paper_name = "a4";
    environment.scheduler_timeout = 3s;
    platform::SystemPrinter printer(environment, print::make_screen_destination_chooser(screen));
    terminal.click(20, 49);  // * GO *
    print_report(printer);

    // The job reaches the server on its own time, so this waits up to 10 s for it.
    const auto jobs = server.wait_for_jobs("test", 1, 10s);
    ASSERT_EQ(jobs.size(), 1u) << server.log();
    EXPECT_EQ(talvorn::testing::pdf_page_count(jobs[0]), 2);
    EXPECT_EQ(talvorn::testing::pdf_info_field(jobs[0], "Title"), "MORVA REPORT");
    const std::string raw = talvorn::testing::pdf_text(jobs[0]);
    const std::string text = squeezed(raw);
    const std::size_t page_break = raw.find('\f');
    // Must stop the test: against npos the comparison for place 250 would pass whatever the page
    // held.
    ASSERT_NE(page_break, std::string::npos) << raw;
    for (const std::string& expected :
         {squeezed(report_page_heading(kDate, "XC Race", 1)),
          squeezed(report_page_heading(kDate, "XC Race", 2)), squeezed(report_column_heading()),
          squeezed(report_cell(table, 1)), squeezed(report_cell(table, 50)),
          squeezed(report_cell(table, 250)), squeezed(report_cell(table, 251)),
          squeezed(report_cell(table, 260))}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << raw;
    }
    // Places 251 to 260 are on the second page, 250 on the first.
    EXPECT_LT(raw.find("250."), page_break);
    // find() gives the first match, so place 251 is nowhere on page one. Missing text gives npos,
    // which would pass as well; the loop above has already shown that the cell is there.
    EXPECT_GT(raw.find("251."), page_break);
    EXPECT_GT(raw.find("PAGE 2"), page_break);
    EXPECT_EQ(raw.find("261."), std::string::npos);
}

TEST_F(ReportPrinting, SavedAsTextTheFileHoldsExactlyTheReportLines) {
    platform::SystemPrinter printer(platform::PrinterEnvironment{}, nullptr);
    // The clicks are taken in the order they are queued, so the save option is set before GO.
    terminal.click(9, 52).enter();  // save as text YES, keeping "GEREPORT.TXT"
    terminal.click(20, 49);         // * GO *
    print_report(printer);

    std::string expected;
    for (int page = 1; page <= 2; ++page) {
        expected += stored("") + stored(report_page_heading(kDate, "XC Race", page));
        expected += stored("") + stored(report_column_heading());
        // Rows are called by the first place on their line. Page one has 50 lines with five places
        // each, which makes 250, so page two begins at row 251.
        const int first = page == 1 ? 1 : 251;
        const int last = page == 1 ? 50 : 260;
        for (int row = first; row <= last; ++row) {
            expected += stored(report_detail_line(table, row));
        }
    }
    EXPECT_EQ(talvorn::testing::read_bytes(directory.path() / "GEREPORT.TXT"), expected);
    // The report must be the only file left, with no working file beside it.
    EXPECT_EQ(talvorn::testing::directory_names(directory.path()),
              (std::set<std::string>{"GEREPORT.TXT"}));
    // The expected text comes from the same functions as the report, so this checks it against a
    // fixed value: a blank line, then the date as month, day and two-digit year.
    EXPECT_TRUE(expected.starts_with("\r\n03/07/26"));
}

}  // namespace
}  // namespace talvorn::timer
