// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "popups/err001.hpp"
#include "print/print_module.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/model/bib_grid_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

int recorded_tenths(const HeadlessSession& session, int slot) {
    const auto& s = session.program().state().table.slot(slot);
    return s.minutes * 600 + s.seconds_tenths;
}

TEST(FinishesUnderModal, SpaceDuringAHeldButtonGetsTheTimeOfTheKey) {
    HeadlessSession session;
    const auto bib9 = timer::grid_cell_position(9);
    begin_race(session.terminal)
        .click(6, 66)
        .advance_hundredths(1000)  // 00:10.0
        .press(bib9.line, bib9.column)
        .advance_hundredths(250)  // the key comes at 00:12.5 ...
        .space()
        .advance_hundredths(300)  // ... the release at 00:15.5
        .release(bib9.line, bib9.column)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 12, 60, 11), "  1 00:12.5");
            EXPECT_EQ(text_at(cells, 12, 72, 8), "  1    9");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(recorded_tenths(session, 1), 125);
}

TEST(FinishesUnderModal, SpaceUnderTheSaveConfirmationRecordsAFinish) {
    HeadlessSession session;
    CellBuffer before_box;
    begin_race(session.terminal)
        .click(6, 66)
        .advance_hundredths(1000)
        .space()
        .then([&](const CellBuffer& cells) { before_box = cells; })
        .click(24, 62)  // *Save*
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 23), "FILE SAVED SUCCESSFULLY");
        })
        .advance_hundredths(420)
        .space()  // a runner crosses while the box is up: 00:14.2
        .then([](const CellBuffer& cells) {
            // Nothing is typed into the box and nothing drawn over it.
            EXPECT_EQ(cells.at(10, 37).character, ' ');
            EXPECT_EQ(text_at(cells, 9, 15, 23), "FILE SAVED SUCCESSFULLY");
        })
        .enter()
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 13, 60, 11), "  2 00:14.2");
            // Everything else is as it was before the box (the clock moved on).
            for (int line = 1; line <= 25; ++line) {
                for (int column = 1; column <= 80; ++column) {
                    const bool panel_row = line == 13 && column >= 60 && column <= 70;
                    const bool clock = line == 4 && column >= 68 && column <= 74;
                    if (!panel_row && !clock) {
                        ASSERT_EQ(cells.at(line - 1, column - 1),
                                  before_box.at(line - 1, column - 1))
                            << line << "," << column;
                    }
                }
            }
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().table.next_time_slot, 3);
    EXPECT_EQ(recorded_tenths(session, 2), 142);
}

TEST(FinishesUnderModal, SpaceUnderTheRestartQuestionIsKeptAndSaved) {
    HeadlessSession session;
    begin_race(session.terminal)
        .click(6, 66)
        .advance_hundredths(500)
        .click(24, 71)  // Restart
        .advance_hundredths(100)
        .space()  // 00:06.0, while "SAVE CURRENT FILE?" waits
        .type("y")
        .enter()    // acknowledges "FILE SAVED SUCCESSFULLY"
        .escape();  // QUIT from the set-up screen
    ASSERT_TRUE(session.run().has_value());
    std::ifstream in(session.directory.path() / "TALVORN.TXT");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "0000     00 06.0\r");
}

TEST(FinishesUnderModal, SpaceOnTheSetUpScreenIsTypedIntoTheField) {
    HeadlessSession session;
    session.terminal.click(15, 27).type("A B").enter().escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().settings.race_name.substr(0, 7), "A BRace");
}

// The timing screen takes SPACE from entries only while it runs: once a
// restart has brought the set-up screen back, a space is typed into its field.
TEST(FinishesUnderModal, AfterARestartASpaceIsTypedIntoTheSetUpField) {
    HeadlessSession session;
    begin_race(session.terminal)
        .click(6, 66)
        .advance_hundredths(500)
        .space()
        .click(24, 71)  // Restart
        .type("y")
        .enter()  // acknowledges "FILE SAVED SUCCESSFULLY"
        .click(15, 27)
        .type("A B")
        .enter()
        .escape();  // QUIT from the set-up screen
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().settings.race_name.substr(0, 3), "A B");
}

// A print system slow to answer that then says so in a pop-up, as when no
// scheduler answers: it holds the loop for a while on the manual clock, and
// the SPACE pressed meanwhile is read by the pop-up's entry, later than it came.
class SlowPrinterThatTellsTheOperator final : public print::PrintModule {
  public:
    explicit SlowPrinterThatTellsTheOperator(HeadlessSession& session) : session_(session) {}
    int call(print::PrintRequest& /*request*/) override {
        if (!told_) {
            told_ = true;
            session_.clock.advance_us(3'000'000);
            popups::show_message(session_.screen, "Printer not Responding",
                                 "Cancelling Report Print");
        }
        return 0;
    }

  private:
    HeadlessSession& session_;
    bool told_ = false;
};

TEST(FinishesUnderModal, ASpaceAPopUpReadsLateCountsFromItsPress) {
    HeadlessSession session;
    session.services.make_print_module = [&session] {
        return std::make_unique<SlowPrinterThatTellsTheOperator>(session);
    };
    const std::int64_t gun = session.clock.monotonic_us();
    begin_race(session.terminal)
        .click(6, 66)
        .advance_hundredths(1000)
        .click(25, 61)  // *Print* at 00:10.0; the pop-up comes at 00:13.0
        .space_at(gun + 11'040'000)
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 22), "Printer not Responding");
        })
        .enter()
        .then([](const CellBuffer& cells) { EXPECT_EQ(text_at(cells, 12, 60, 11), "  1 00:11.0"); })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().table.next_time_slot, 2);
    EXPECT_EQ(recorded_tenths(session, 1), 110);
}

}  // namespace
}  // namespace talvorn::testing
