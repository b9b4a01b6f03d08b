#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/bib_grid_layout.hpp"
#include "timer/results_file.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void click_bib(screen::HeadlessTerminal& terminal, int bib) {
    const auto at = timer::grid_cell_position(bib);
    terminal.click(at.line, at.column);
}

// Twelve finishes with corrections, the clock left running: then the script
// ends without the program ending, as a kill -9 would leave it.
void time_and_crash(HeadlessSession& crashed) {
    begin_race(crashed.terminal).click(6, 66);
    for (int runner = 1; runner <= 12; ++runner) {
        crashed.terminal.advance_hundredths(731);
        crashed.terminal.space();
        click_bib(crashed.terminal, 40 + runner);
    }
    crashed.terminal.click(21, 54);     // Unk3
    crashed.terminal.click(12, 65, 2);  // delete the time of the first row shown
    crashed.terminal.click(13, 77);     // pick the bib of the second row
    click_bib(crashed.terminal, 100);   // and replace it with 100
    crashed.terminal.click(25, 54);     // page 2 of the grid
    EXPECT_FALSE(crashed.run().has_value());
}

std::string panel(const CellBuffer& cells) {
    std::string rows;
    for (int line = 12; line <= 21; ++line) {
        rows += text_at(cells, line, 60, 20) + "\n";
    }
    return rows;
}

TEST(Recovery, AnsweredYesTheRaceGoesOnAsBefore) {
    HeadlessSession crashed;
    time_and_crash(crashed);
    const std::string panel_before = panel(crashed.terminal.screen());
    const auto table_before = crashed.program().state().table;

    HeadlessSession restarted;
    restarted.services.journal_directory = crashed.services.journal_directory;
    // A minute later on the same boot: the monotonic clock went on.
    restarted.clock.advance_us(crashed.clock.monotonic_us() - restarted.clock.monotonic_us() +
                               60'000'000);
    restarted.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 21), "RECOVER UNSAVED RACE?");
            EXPECT_EQ(text_at(cells, 10, 15, 18).substr(0, 17), "11 TIMES 15 BIBS ");
        })
        .click(14, 31)  // * YES *
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(panel(cells), panel_before);
            // The clock ran on through the minute the program was down.
            EXPECT_EQ(text_at(cells, 4, 68, 2), "02");
        })
        .click(24, 62)
        .enter()
        .click(25, 71);
    ASSERT_TRUE(restarted.run().has_value());
    auto table_after = restarted.program().state().table;
    // The grid page is turned back to 1 on entering the screen.
    table_after.grid_page = table_before.grid_page;
    EXPECT_EQ(table_after, table_before);

    // The file is the one the crashed run would have written.
    std::string expected;
    for (const std::string& line : timer::results_lines(table_before)) {
        expected += line + "\r\n";
    }
    const std::string saved = read_file(restarted.directory.path() / "TALVORN.TXT");
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 15);
    EXPECT_EQ(saved.substr(0, 16), "0041     00 07.3");
}

TEST(Recovery, AnsweredNoTheSetUpScreenComesAndTheJournalIsArchived) {
    HeadlessSession crashed;
    time_and_crash(crashed);
    const auto journals = *crashed.services.journal_directory;

    HeadlessSession restarted;
    restarted.services.journal_directory = journals;
    restarted.terminal.click(14, 44)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 15, 6, 20), "Race Name(Optional):");
        })
        .escape();
    ASSERT_TRUE(restarted.run().has_value());
    EXPECT_FALSE(std::filesystem::exists(journals / "race-current.journal"));
    ASSERT_TRUE(std::filesystem::is_directory(journals / "archive"));
    EXPECT_FALSE(std::filesystem::is_empty(journals / "archive"));

    // Nothing is asked the next time.
    HeadlessSession third;
    third.services.journal_directory = journals;
    third.terminal.escape();
    ASSERT_TRUE(third.run().has_value());
    EXPECT_TRUE(third.terminal.script_done());
}

TEST(Recovery, ARaceThatEndedNormallyIsNotOffered) {
    HeadlessSession first;
    begin_race(first.terminal).click(6, 66).advance_hundredths(500).space().escape();
    ASSERT_TRUE(first.run().has_value());

    HeadlessSession second;
    second.services.journal_directory = first.services.journal_directory;
    second.terminal.then([](const CellBuffer& cells) {
        EXPECT_EQ(text_at(cells, 15, 6, 20), "Race Name(Optional):");
    });
    second.terminal.escape();
    ASSERT_TRUE(second.run().has_value());
}

TEST(Recovery, AJournalThatCannotBeWrittenWarnsOnceAndTheRaceGoesOn) {
    HeadlessSession session;
    // A file where the journal folder should be: nothing can be written there.
    std::ofstream(session.state_directory.path() / "talvorn") << "not a folder";
    begin_race(session.terminal)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 24), "RACE JOURNAL NOT WRITTEN");
            EXPECT_EQ(text_at(cells, 10, 15, 22), "SAVE THE RESULTS OFTEN");
        })
        .enter()
        .click(6, 66)
        .advance_hundredths(500)
        .space()
        .space()
        .then([](const CellBuffer& cells) {
            // No second warning: the race is timed on.
            EXPECT_EQ(text_at(cells, 13, 60, 11), "  2 00:05.0");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().table.next_time_slot, 3);
}

}  // namespace
}  // namespace talvorn::testing
