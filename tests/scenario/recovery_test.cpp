// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/journal_store.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/files/results_file.hpp"
#include "timer/journal/journal_text.hpp"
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
    begin_race(first.terminal)
        .click(6, 66)
        .advance_hundredths(500)
        .space()
        .click(6, 72)  // STOP
        .escape();
    ASSERT_TRUE(first.run().has_value());

    HeadlessSession second;
    second.services.journal_directory = first.services.journal_directory;
    second.terminal.then([](const CellBuffer& cells) {
        EXPECT_EQ(text_at(cells, 15, 6, 20), "Race Name(Optional):");
    });
    second.terminal.escape();
    ASSERT_TRUE(second.run().has_value());
}

// Escape (or a closed window) while the clock runs is never the end of the
// race: the next start offers it again, with the clock still running.
TEST(Recovery, AnExitWhileTheClockRunsIsOfferedAgain) {
    for (const bool closed_window : {false, true}) {
        SCOPED_TRACE(closed_window ? "a closed window" : "Escape");
        HeadlessSession first;
        begin_race(first.terminal).click(6, 66).advance_hundredths(500).space();
        if (closed_window) {
            first.terminal.together({screen::InputEvent{screen::InputKind::Terminate, {}, {}, 0}});
        } else {
            first.terminal.escape();
        }
        ASSERT_TRUE(first.run().has_value());
        const auto journals = *first.services.journal_directory;
        EXPECT_TRUE(std::filesystem::exists(journals / "race-current.journal"));

        HeadlessSession second;
        second.services.journal_directory = journals;
        // Thirty seconds later on the same boot.
        second.clock.advance_us(first.clock.monotonic_us() - second.clock.monotonic_us() +
                                30'000'000);
        second.terminal
            .then([](const CellBuffer& cells) {
                EXPECT_EQ(text_at(cells, 9, 15, 23), "TAKE UP THE RACE AGAIN?");
                EXPECT_EQ(text_at(cells, 10, 15, 12), "1 TIME 0 BIB");
            })
            .click(14, 31)  // * YES *
            .then([](const CellBuffer& cells) {
                EXPECT_EQ(text_at(cells, 4, 68, 2), "00");
                EXPECT_EQ(text_at(cells, 4, 71, 2), "35");  // ran on through the 30 s
            })
            .advance_hundredths(100)
            .space()
            .click(6, 72)  // STOP: now the race is over
            .escape();
        ASSERT_TRUE(second.run().has_value());
        EXPECT_EQ(second.program().state().table.next_time_slot, 3);
        EXPECT_FALSE(std::filesystem::exists(journals / "race-current.journal"));
    }
}

TEST(Recovery, AnExitWhileTheClockRanAnsweredNoIsArchived) {
    HeadlessSession first;
    begin_race(first.terminal).click(6, 66).advance_hundredths(500).space().escape();
    ASSERT_TRUE(first.run().has_value());
    const auto journals = *first.services.journal_directory;

    HeadlessSession second;
    second.services.journal_directory = journals;
    second.terminal
        .click(14, 44)  // * NO *
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 15, 6, 20), "Race Name(Optional):");
        })
        .escape();
    ASSERT_TRUE(second.run().has_value());
    EXPECT_FALSE(std::filesystem::exists(journals / "race-current.journal"));
    EXPECT_FALSE(std::filesystem::is_empty(journals / "archive"));
}

// Runners keep crossing while the recovery question is up, the recovered
// clock running: their SPACEs are journalled on arrival, recorded at their
// own stamps after YES, and kept in the archived journal after NO.
TEST(Recovery, SpacesUnderTheQuestionAreKept) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "YES" : "NO");
        HeadlessSession crashed;
        begin_race(crashed.terminal).click(6, 66).advance_hundredths(500).space();
        EXPECT_FALSE(crashed.run().has_value());
        const auto journals = *crashed.services.journal_directory;

        HeadlessSession restarted;
        restarted.services.journal_directory = journals;
        // Ten seconds later on the same boot: the clock shows 00:15.
        restarted.clock.advance_us(crashed.clock.monotonic_us() - restarted.clock.monotonic_us() +
                                   10'000'000);
        restarted.terminal.advance_hundredths(100)
            .space()
            .advance_hundredths(120)
            .space()
            .advance_hundredths(50)
            .click(14, yes ? 31 : 44);
        EXPECT_FALSE(restarted.run().has_value());
        if (yes) {
            const auto& table = restarted.program().state().table;
            ASSERT_EQ(table.next_time_slot, 4);
            EXPECT_EQ(table.slot(2).seconds_tenths, 160);
            EXPECT_EQ(table.slot(3).seconds_tenths, 172);
            continue;
        }
        EXPECT_FALSE(std::filesystem::exists(journals / "race-current.journal"));
        int arrivals = 0;
        for (const auto& entry : std::filesystem::directory_iterator(journals / "archive")) {
            const std::string text = read_file(entry.path());
            int here = 0;
            for (auto at = text.find("ARRIVAL SPACE"); at != std::string::npos;
                 at = text.find("ARRIVAL SPACE", at + 1)) {
                ++here;
            }
            arrivals = std::max(arrivals, here);
        }
        EXPECT_EQ(arrivals, 3);  // the crashed run's SPACE and the two under the question
    }
}

// Without a SPACE under the question, NO archives the journal as it was: the
// race is kept once.
TEST(Recovery, AnsweredNoWithoutASpaceTheRaceIsKeptOnce) {
    HeadlessSession crashed;
    begin_race(crashed.terminal).click(6, 66).advance_hundredths(500).space();
    EXPECT_FALSE(crashed.run().has_value());
    const auto journals = *crashed.services.journal_directory;

    HeadlessSession restarted;
    restarted.services.journal_directory = journals;
    restarted.terminal.click(14, 44);  // * NO *
    EXPECT_FALSE(restarted.run().has_value());
    const auto kept = std::distance(std::filesystem::directory_iterator(journals / "archive"),
                                    std::filesystem::directory_iterator{});
    EXPECT_EQ(kept, 1);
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

namespace talvorn::testing {
namespace {

void write_journal(const HeadlessSession& session, const std::string& text) {
    const auto directory = *session.services.journal_directory;
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "race-current.journal", std::ios::binary) << text;
}

std::string journal_line(const HeadlessSession& session, const std::string& entry) {
    return timer::wall_clock_text(session.clock.wall_clock_ms()) + " " +
           std::to_string(session.clock.monotonic_us()) + " " + entry + "\n";
}

std::string race_entry() {
    return "RACE NAME \"XC Race        \" FILE \"TALVORN.TXT    \" BIBS \"0001\" \"0333\" "
           "LOCATION CURRENT";
}

// Lines that cannot be read are counted on the question; a journal with CR LF
// line ends reads as one with LF.
TEST(Recovery, UnreadLinesAreNamedOnTheQuestion) {
    HeadlessSession session;
    std::string text = "TALVORN RACE JOURNAL 2\r\n" + journal_line(session, race_entry()) +
                       journal_line(session, "START AT 00:00.0") + "garbage\n" +
                       journal_line(session, "TIME SLOT 1 00:04.5") +
                       journal_line(session, "TIME SLOT 2 00:0x.5") +
                       journal_line(session, "BIB SLOT 1 0007 CELL 7");
    write_journal(session, text);
    session.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 21), "RECOVER UNSAVED RACE?");
            EXPECT_EQ(text_at(cells, 10, 15, 42).substr(0, 9), "1 TIME 1 ");
            EXPECT_NE(text_at(cells, 10, 15, 48).find(", 2 LINES UNREAD"), std::string::npos)
                << text_at(cells, 10, 15, 48);
        })
        .click(14, 31)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 12, 60, 20), "  1 00:04.5   1    7");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
}

// A journal that cannot be offered is archived, never deleted, and the
// operator is told why.
TEST(Recovery, AJournalThatCannotBeOfferedIsArchivedAndSaysWhy) {
    struct Case {
        const char* what;
        std::string text;
        const char* line1;
    };
    HeadlessSession for_lines;
    const Case cases[] = {
        {"a newer format", "TALVORN RACE JOURNAL 3\n" + journal_line(for_lines, race_entry()),
         "RACE JOURNAL OF A NEWER TALVORN"},
        {"settings the set-up screen refuses",
         "TALVORN RACE JOURNAL 2\n" +
             journal_line(for_lines, "RACE NAME \"../../x\" FILE \"" + std::string(300, 'a') +
                                         "\" BIBS \"0001\" \"0333\" LOCATION CURRENT"),
         "RACE JOURNAL COULD NOT BE READ"},
        {"no journal at all", "not a journal\n", "RACE JOURNAL COULD NOT BE READ"},
        {"over the size limit", std::string(platform::kJournalReadLimit + 10, 'x'),
         "RACE JOURNAL TOO LARGE TO READ"},
    };
    for (const Case& c : cases) {
        HeadlessSession session;
        write_journal(session, c.text);
        session.terminal
            .then([&](const CellBuffer& cells) {
                EXPECT_EQ(text_at(cells, 9, 15, 31).substr(0, std::string(c.line1).size()), c.line1)
                    << c.what;
                EXPECT_EQ(text_at(cells, 10, 15, 25), "IT IS KEPT IN THE ARCHIVE") << c.what;
            })
            .enter()
            .then([&](const CellBuffer& cells) {
                EXPECT_EQ(text_at(cells, 15, 6, 20), "Race Name(Optional):") << c.what;
            })
            .escape();
        ASSERT_TRUE(session.run().has_value()) << c.what;
        const auto directory = *session.services.journal_directory;
        EXPECT_FALSE(std::filesystem::exists(directory / "race-current.journal")) << c.what;
        ASSERT_TRUE(std::filesystem::is_directory(directory / "archive")) << c.what;
        std::uintmax_t kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(directory / "archive")) {
            kept += entry.file_size();
        }
        EXPECT_EQ(kept, c.text.size()) << c.what;
    }
}

// A journal the version before this one left behind (clicks at screen
// positions) is offered and recovered as it was, and goes on in format 2.
TEST(Recovery, AJournalOfTheFirstFormatIsRecovered) {
    HeadlessSession session;
    const std::string stamp = "2026-10-17T10:00:00.000 ";
    write_journal(session, "TALVORN RACE JOURNAL 1\n" + stamp +
                               "SETTINGS RACE \"XC Race        \" FILE \"TALVORN.TXT    \" BIBS "
                               "\"0001\" \"0333\" LOCATION CURRENT\n" +
                               stamp + "TIME 00:12.3\n" + stamp + "TIME 00:15.0\n" + stamp +
                               "BIB 0005 AT 5 2 PAGE 1\n" + stamp + "DELETE-TIME 12\n");
    session.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 10, 15, 23), "1 TIME 1 BIB FROM 10:00");
        })
        .click(14, 31)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 12, 60, 20), "  1 00:15.0   1    5");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
}

// After a reboot a running clock is bridged by the wall clock; one that says
// less time passed than the machine has been up is told before timing goes on.
TEST(Recovery, AWallClockJumpAcrossARebootIsTold) {
    HeadlessSession crashed;
    crashed.services.boot_id = "boot-before";
    begin_race(crashed.terminal).click(6, 66).advance_hundredths(2000).space();
    EXPECT_FALSE(crashed.run().has_value());

    HeadlessSession restarted;
    restarted.services.journal_directory = crashed.services.journal_directory;
    restarted.services.boot_id = "boot-after";
    // Up for 1000 s (the manual clock's start), but the wall clock says the
    // program was down for only 30 s: it was set back.
    restarted.clock.set_wall_clock_ms(crashed.clock.wall_clock_ms() + 30'000);
    restarted.terminal.click(14, 31)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 36), "CLOCK CHANGED WHILE TALVORN WAS DOWN");
            EXPECT_EQ(text_at(cells, 10, 15, 43), "CHECK THE RACE CLOCK BEFORE THE NEXT FINISH");
        })
        .enter()
        .then([](const CellBuffer& cells) {
            // 00:20.0 at the crash and 1000 s up since: 17:00.0 at least.
            EXPECT_EQ(text_at(cells, 4, 68, 7), "17:00.0");
        })
        .escape();
    ASSERT_TRUE(restarted.run().has_value());
}

}  // namespace
}  // namespace talvorn::testing
