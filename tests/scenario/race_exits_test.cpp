// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Times two finishers: 00:10.0 with bib 5, then 00:20.0 with no bib yet.
void time_two_finishers(screen::HeadlessTerminal& terminal) {
    const auto bib5 = timer::grid_cell_position(5);
    terminal.click(6, 66)
        .advance_hundredths(1000)
        .space()
        .click(bib5.line, bib5.column)
        .advance_hundredths(1000)
        .space();
}

void expect_message(screen::HeadlessTerminal& terminal, const std::string& line1) {
    terminal.then([line1](const CellBuffer& cells) {
        EXPECT_EQ(text_at(cells, 9, 15, static_cast<int>(line1.size())), line1);
    });
}

TEST(ExitFlow, NothingRecordedWritesNoFile) {
    HeadlessSession session;
    begin_race(session.terminal).click(25, 72);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_FALSE(std::filesystem::exists(session.directory.path() / "TALVORN.TXT"));
}

TEST(ExitFlow, RecordsAreSavedSilentlyOnEscape) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_EQ(read_file(session.directory.path() / "TALVORN.TXT"),
              "0005     00 10.0\r\n0000     00 20.0\r\n");
}

// Escape and SPACE pressed together (the decoder hands them over in one read,
// Escape first): the finish is recorded and saved, then the program leaves.
TEST(ExitFlow, ASpaceThatCameWithTheEscapeIsRecordedBeforeLeaving) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.advance_hundredths(500).together(
        {screen::InputEvent::of_key({screen::KeyName::Escape, 0, 0}),
         screen::InputEvent::of_key({screen::KeyName::Character, ' ', 0}),
         screen::InputEvent::of_key({screen::KeyName::Character, ' ', 0})});
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(read_file(session.directory.path() / "TALVORN.TXT"),
              "0005     00 10.0\r\n0000     00 20.0\r\n0000     00 25.0\r\n0000     00 25.0\r\n");
}

TEST(ExitFlow, OnlyBibsAreSavedToo) {
    HeadlessSession session;
    begin_race(session.terminal).click(20, 54);  // Unk2
    session.terminal.click(25, 71);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(read_file(session.directory.path() / "TALVORN.TXT"),
              "9999     00 00.0\r\n9999     00 00.0\r\n");
}

TEST(ExitFlow, EverythingDeletedWritesNoFile) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.click(12, 65, 2).click(12, 65, 2).click(12, 77, 2).click(25, 71);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_FALSE(std::filesystem::exists(session.directory.path() / "TALVORN.TXT"));
}

TEST(ExitFlow, AFailedSaveKeepsTheRaceOnScreen) {
    HeadlessSession session;
    // A directory stands where the results file should go.
    std::filesystem::create_directory(session.directory.path() / "TALVORN.TXT");
    time_two_finishers(begin_race(session.terminal));
    session.terminal.escape();
    expect_message(session.terminal, "FILE SAVE FAILED");
    session.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 10, 15, 32), "CHECK THE FILE NAME AND THE DISK");
        })
        .enter()
        .then([](const CellBuffer& cells) {
            // Still timing: the panel shows both finishes.
            EXPECT_EQ(text_at(cells, 13, 60, 11), "  2 00:20.0");
        });
    EXPECT_FALSE(session.run().has_value());
    EXPECT_TRUE(std::filesystem::is_directory(session.directory.path() / "TALVORN.TXT"));
}

TEST(SaveButton, ConfirmsTheSaveAndTheRaceGoesOn) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.click(24, 63);
    expect_message(session.terminal, "FILE SAVED SUCCESSFULLY");
    session.terminal.enter().then([&](const CellBuffer&) {
        EXPECT_EQ(read_file(session.directory.path() / "TALVORN.TXT"),
                  "0005     00 10.0\r\n0000     00 20.0\r\n");
    });
    session.terminal.click(25, 72);
    ASSERT_TRUE(session.run().has_value());
}

TEST(SaveButton, AnEmptyTableSavesAnEmptyFile) {
    HeadlessSession session;
    begin_race(session.terminal).click(24, 62);
    expect_message(session.terminal, "FILE SAVED SUCCESSFULLY");
    session.terminal.enter().click(25, 72);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(read_file(session.directory.path() / "TALVORN.TXT"), "");
}

TEST(RestartFlow, AnswerNoSavesNothing) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.click(24, 71)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 18), "SAVE CURRENT FILE?");
        })
        .click(14, 45);
    begin_race(session.terminal).then([](const CellBuffer& cells) {
        // A new race: the clock is back at zero and the panel is empty.
        EXPECT_EQ(text_at(cells, 4, 68, 7), "00:00.0");
        EXPECT_EQ(text_at(cells, 12, 60, 11), "           ");
    });
    session.terminal.click(25, 72);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_FALSE(std::filesystem::exists(session.directory.path() / "TALVORN.TXT"));
}

TEST(RestartFlow, AnswerYesSavesWithConfirmation) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.click(24, 71).type("y");
    expect_message(session.terminal, "FILE SAVED SUCCESSFULLY");
    session.terminal.enter();
    begin_race(session.terminal).click(25, 72);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(read_file(session.directory.path() / "TALVORN.TXT"),
              "0005     00 10.0\r\n0000     00 20.0\r\n");
}

// A SPACE under the message that ends a race (the failed diskette copy on the
// way out, the confirmation before a Restart) records a finish: the file gets
// it too, saved again without a word before the program ends or restarts.
TEST(LateFinishes, SpaceUnderTheDisketteFailureOnLeavingIsInTheFile) {
    HeadlessSession session;         // no drive A: at all
    session.terminal.click(17, 45);  // Diskette
    time_two_finishers(begin_race(session.terminal));
    session.terminal.escape();
    expect_message(session.terminal, "DISKETTE SAVE FAILED");
    session.terminal.advance_hundredths(350)
        .space()  // 00:23.5, under the message
        .enter();
    // No second message (it would wait for a key the script does not give):
    // the save again is silent, and the program ends.
    ASSERT_EQ(session.run(), 0);
    EXPECT_EQ(read_file(session.here("TEMPTV.TXT")),
              "0005     00 10.0\r\n0000     00 20.0\r\n0000     00 23.5\r\n");
}

TEST(LateFinishes, SpaceUnderTheConfirmationBeforeARestartIsInTheFile) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.click(24, 71).type("y");
    expect_message(session.terminal, "FILE SAVED SUCCESSFULLY");
    session.terminal.advance_hundredths(150)
        .space()  // 00:21.5, under the confirmation
        .space()  // and a second runner at the same tenth
        .enter()
        .then([](const CellBuffer& cells) {
            // Straight to the set-up screen: no second confirmation.
            EXPECT_NE(text_at(cells, 9, 15, 23), "FILE SAVED SUCCESSFULLY");
        })
        .escape();  // QUIT
    ASSERT_EQ(session.run(), 0);
    EXPECT_EQ(read_file(session.here("TALVORN.TXT")),
              "0005     00 10.0\r\n0000     00 20.0\r\n0000     00 21.5\r\n"
              "0000     00 21.5\r\n");
}

TEST(LateFinishes, AMessageWithNoSpaceUnderItIsNotFollowedByAnotherSave) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.click(24, 71).type("y");
    expect_message(session.terminal, "FILE SAVED SUCCESSFULLY");
    session.terminal.then([&](const CellBuffer&) {
        // Stands for an edit made by hand between the two: a second save would undo it.
        std::ofstream(session.here("TALVORN.TXT"), std::ios::binary) << "edited\r\n";
    });
    session.terminal.enter().escape();
    ASSERT_EQ(session.run(), 0);
    EXPECT_EQ(read_file(session.here("TALVORN.TXT")), "edited\r\n");
}

TEST(Termination, SigtermDuringARaceSavesTheResults) {
    HeadlessSession session;
    time_two_finishers(begin_race(session.terminal));
    session.terminal.then([](const CellBuffer&) { throw screen::TerminationRequested(); });
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.stopped());
    EXPECT_EQ(read_file(session.directory.path() / "TALVORN.TXT"),
              "0005     00 10.0\r\n0000     00 20.0\r\n");
}

}  // namespace
}  // namespace talvorn::testing
