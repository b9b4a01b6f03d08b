// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/files/results_report.hpp"
#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

// Times short scripted races, sends the results through the print dialog and looks at what reached
// the disk: a text report, a PDF or nothing. The tests queue clicks, keys and clock steps on the
// session's terminal, with screen checks in then() callbacks between them. Checks on files and on
// the finish table come after run(), which gives a value only when the program ended, so these
// scripts close with a step that ends it.
std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the "\r\n" line ends for the comparison. A missing file reads as an empty
    // string and so fails as a mismatch.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The saved report has no blanks at its line ends, so the expected lines lose theirs too. A line
// of blanks becomes empty.
std::string without_trailing_blanks(std::string line) {
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

// Three finishers: bibs 12, 7 and an unknown runner.
void time_three_finishers(screen::HeadlessTerminal& terminal) {
    begin_race(terminal).click(6, 66);
    // 61.30 s pass before each of these two finishes and 20.00 s before the third, so the times
    // are 1:01.3, 2:02.6 and 2:22.6. The click at 19, 54 gives the third one the bib 9999.
    for (const int bib : {12, 7}) {
        terminal.advance_hundredths(6130).space();
        const auto at = timer::grid_cell_position(bib);
        terminal.click(at.line, at.column);
    }
    terminal.advance_hundredths(2000).space().click(19, 54).click(6, 72);
}

TEST(ReportScenario, PrintSavedAsTextHoldsTheReportExactly) {
    HeadlessSession session;
    time_three_finishers(session.terminal);
    session.terminal
        .click(25, 62)  // *Print*
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 5, 31, 20), " Print Page Options ");
        })
        .click(9, 52)   // save as text: YES, then the file name entry
        .enter()        // keeps "GEREPORT.TXT"
        .click(20, 47)  // * GO *
        .click(25, 72);
    ASSERT_TRUE(session.run().has_value());

    const timer::FinishTable& table = session.program().state().table;
    const auto today = session.clock.today();
    // Headings go with advance "02": one empty line before each.
    std::string expected = "\r\n";
    expected +=
        without_trailing_blanks(timer::report_page_heading(today, "XC Race", 1)) + "\r\n\r\n";
    expected += without_trailing_blanks(timer::report_column_heading()) + "\r\n";
    for (int row = 1; row <= 3; ++row) {
        expected += without_trailing_blanks(timer::report_detail_line(table, row)) + "\r\n";
    }
    EXPECT_EQ(read_file(session.directory.path() / "GEREPORT.TXT"), expected);
    // The expected text is built with the report's own formatting functions, so an error in them
    // would agree with itself. These literals pin two rows independently.
    EXPECT_NE(expected.find("  1.   12  1:01.3"), std::string::npos);
    EXPECT_NE(expected.find("  3. 9999  2:22.6"), std::string::npos);
}

// The race's results file is never the report's: typed in the dialog, its
// name is refused, and the results saved before stay as they were.
TEST(ReportScenario, TheResultsFilesNameIsRefusedForTheReport) {
    HeadlessSession session;
    time_three_finishers(session.terminal);
    std::string saved;
    session.terminal
        .click(24, 62)  // *Save*
        .enter()
        .then([&](const CellBuffer&) { saved = read_file(session.here("TALVORN.TXT")); })
        .click(25, 62)  // *Print*
        .click(9, 52);  // save as text: YES, then the file name entry
    for (int i = 0; i < 16; ++i) {
        session.terminal.key(screen::KeyName::Delete);
    }
    session.terminal.type("TALVORN.TXT")
        .enter()
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 42), "RESULTS AND REPORT NEED NAMES OF THEIR OWN");
        })
        .enter()
        .escape()  // leaves the name field: the text file is off
        .escape()  // and the dialog: the report is cancelled
        .click(25, 72);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(read_file(session.here("TALVORN.TXT")), saved);
}

TEST(ReportScenario, PrintToPaperMakesAPdfOfTheReport) {
    HeadlessSession session;
    time_three_finishers(session.terminal);
    session.terminal.click(25, 62).click(20, 47).click(25, 72);
    ASSERT_TRUE(session.run().has_value());
    ASSERT_TRUE(std::filesystem::exists(session.print_file));
    // The path goes through a shell, hence the quotes. popen succeeds even when pdftotext cannot
    // be started; the text is then empty and the searches below fail.
    const std::string command = "pdftotext -layout '" + session.print_file.string() + "' -";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
        text.append(buffer, n);
    }
    pclose(pipe);
    EXPECT_NE(text.find("RESULTS"), std::string::npos);
    EXPECT_NE(text.find("PAGE 1"), std::string::npos);
    EXPECT_NE(text.find("9999"), std::string::npos);
}

TEST(ReportScenario, CancelPrintsNothingAndSpaceUnderTheDialogRecordsAFinish) {
    HeadlessSession session;
    begin_race(session.terminal).click(6, 66).advance_hundredths(700);
    session.terminal.click(25, 62)
        .advance_hundredths(100)
        .space()  // a runner crosses while the dialog is up: 00:08.0
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 5, 31, 20), " Print Page Options ");
        })
        .click(20, 25)  // * CANCEL *
        .then([](const CellBuffer& cells) {
            // 7.00 s passed before the dialog and 1.00 s under it: the clock ran on, and the
            // finish shows once the dialog is gone.
            EXPECT_EQ(text_at(cells, 12, 60, 11), "  1 00:08.0");
            EXPECT_EQ(text_at(cells, 5, 65, 12), "├─────┬────┤");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_FALSE(std::filesystem::exists(session.print_file));
    EXPECT_FALSE(std::filesystem::exists(session.directory.path() / "GEREPORT.TXT"));
}

// SPACE is a finish under every pop-up of the timing screen, the dialog's
// file name field included: that field never takes a space.
TEST(ReportScenario, SpaceInTheReportFileNameRecordsAFinishAndIsNoCharacter) {
    HeadlessSession session;
    begin_race(session.terminal).click(6, 66).advance_hundredths(700);
    session.terminal
        .click(25, 62)  // *Print*
        .click(9, 52)   // save as text: YES, then the file name entry
        .type("RESULTS")
        .advance_hundredths(100)
        .space()  // a runner crosses while the name is typed: 00:08.0
        .type("2.TXT")
        .then([](const CellBuffer& cells) {
            // A space taken as a character would give "RESULTS 2.TXT". The new name is as long as
            // "GEREPORT.TXT", 12 characters, so nothing of the old one is left behind it.
            EXPECT_EQ(text_at(cells, 10, 49, 16), "RESULTS2.TXT    ");
        })
        .enter()
        .click(20, 47)  // * GO *
        .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 12, 60, 11), "  1 00:08.0"); })
        .click(25, 72);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(std::filesystem::exists(session.here("RESULTS2.TXT")));
    EXPECT_EQ(session.program().state().table.next_time_slot, 2);
}

TEST(ReportScenario, EscapeInTheDialogCancelsTheReport) {
    HeadlessSession session;
    // On the timing screen itself Escape ends the program. In the dialog it closes only the
    // dialog, so the click at 25, 72 is still needed to quit.
    begin_race(session.terminal).click(25, 62).escape().then([](const CellBuffer& cells) {
        EXPECT_EQ(text_at(cells, 5, 65, 12), "├─────┬────┤");
        EXPECT_NE(text_at(cells, 5, 31, 20), " Print Page Options ");
    });
    session.terminal.click(25, 72);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_FALSE(std::filesystem::exists(session.print_file));
}

}  // namespace
}  // namespace talvorn::testing
