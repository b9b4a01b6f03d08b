// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's trouble told on a line of the timing screen, not in a box:
// a box would take the operator's next click, which is a bib's.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/fault_injecting_file_system.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

constexpr int kLine = 8;
constexpr int kColumn = 57;
constexpr int kWidth = 24;

std::string journal_line(const CellBuffer& cells) {
    return text_at(cells, kLine, kColumn, kWidth);
}

std::string bibs_row(const CellBuffer& cells, int row) {
    return text_at(cells, 11 + row, 72, 8);
}

// The disk refuses the journal mid-race: the line says so at once, the next
// grid click records its bib, and the line goes once a write succeeds again.
TEST(JournalLine, AJournalNotWrittenTakesNoClick) {
    FaultInjectingFileSystem files;
    HeadlessSession session(&files);
    const auto bib_5 = timer::grid_cell_position(5);
    const auto bib_27 = timer::grid_cell_position(27);
    begin_race(session.terminal)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(journal_line(cells), std::string(kWidth, ' '));
        })
        .click(6, 66)  // START
        .then([&](const CellBuffer&) {
            files.add_fault(fail_call(FsCall::DataSync, 0, ENOSPC, "race-current.journal"));
        })
        .advance_hundredths(1000)
        .space()
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(journal_line(cells), "RACE JOURNAL NOT WRITTEN");
            EXPECT_EQ(attribute_at(cells, kLine, kColumn), screen::kBlackOnLightRed);
            EXPECT_EQ(text_at(cells, 9, 15, 24), "84 109 134 159 184 209 2") << "no box";
        })
        .click(bib_5.line, bib_5.column)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(bibs_row(cells, 1), "  1    5") << "the click was the bib's";
            EXPECT_EQ(journal_line(cells), "RACE JOURNAL NOT WRITTEN") << "it stays";
        })
        .then([&](const CellBuffer&) { files.clear_faults(); })
        .advance_hundredths(1000)
        .space()
        .click(bib_27.line, bib_27.column)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(bibs_row(cells, 2), "  2   27");
            EXPECT_EQ(journal_line(cells), std::string(kWidth, ' ')) << "written again";
        })
        .escape();
    ASSERT_EQ(session.run(), 0);
}

// The state folder removed mid-race: the journal is made again with the whole
// race, the line says the folder was removed and stays, and no click is lost.
TEST(JournalLine, AStateFolderRemovedIsToldWithoutABox) {
    HeadlessSession session;
    const auto folder = *session.services.journal_directory;
    const auto bib_5 = timer::grid_cell_position(5);
    const auto bib_27 = timer::grid_cell_position(27);
    std::string journal_mid_race;
    begin_race(session.terminal)
        .click(6, 66)
        .advance_hundredths(1000)
        .space()
        .click(bib_5.line, bib_5.column)
        .then([&](const CellBuffer&) { std::filesystem::remove_all(folder); })
        .advance_hundredths(1000)
        .space()
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(journal_line(cells), "STATE FOLDER WAS REMOVED");
            EXPECT_EQ(text_at(cells, 9, 15, 24), "84 109 134 159 184 209 2") << "no box";
        })
        .click(bib_27.line, bib_27.column)
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(bibs_row(cells, 2), "  2   27");
            EXPECT_EQ(journal_line(cells), "STATE FOLDER WAS REMOVED");
            std::string text;
            platform::JournalStore reader(folder);
            EXPECT_EQ(reader.read_unfinished(text), platform::JournalStatus::Ok);
            journal_mid_race = text;
            // A second copy is still refused.
            EXPECT_EQ(reader.lock_state(), platform::JournalStatus::AlreadyRunning);
        })
        .escape();
    ASSERT_EQ(session.run(), 0);
    // The whole race, from its header on, is in the journal made again.
    EXPECT_TRUE(journal_mid_race.starts_with("TALVORN RACE JOURNAL")) << journal_mid_race;
    EXPECT_NE(journal_mid_race.find("BIB SLOT 1 0005"), std::string::npos) << journal_mid_race;
    EXPECT_NE(journal_mid_race.find("BIB SLOT 2 0027"), std::string::npos) << journal_mid_race;
}

}  // namespace
}  // namespace talvorn::testing
