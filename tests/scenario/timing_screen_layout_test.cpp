// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "support/headless_session.hpp"
#include "support/race_script.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

struct LayoutCase {
    int line;
    int column;
    const char* text;
    screen::Attribute attribute;
};

// The terminal calls only queue a script, and run() plays it. The cells are therefore checked in a
// callback while the timing screen is up, and the locals it captures by reference must outlive
// run().
TEST(TimingScreen, StaticLayoutAndColours) {
    const LayoutCase cases[] = {
        {2, 65, "┌──────────┐", 0x28},
        {3, 65, "│   Clock  │", 0x28},
        {4, 65, "│  ", 0x28},
        {4, 68, "00", 0xC0},
        {4, 70, ":", 0x28},
        {4, 71, "00.0", 0xC0},
        {4, 75, " │", 0x28},
        {5, 65, "├─────┬────┤", 0x28},
        {6, 65, "│START│STOP│", 0x28},
        {7, 65, "└─────┴────┘", 0x28},
        {9, 59, "┌────────────────────┐", 0x2F},
        {10, 59, "│      RESULTS       │", 0x2F},
        {11, 59, "│     Times   BIB #s │", 0x2F},
        {12, 59, "│                    │", 0x2F},
        {21, 59, "│                    │", 0x2F},
        {19, 54, "Unk1", 0x07},
        {23, 54, "Unk5", 0x07},
        {22, 59, "│(rt-del,left-chg #s)│", 0x2F},
        {23, 59, "└────────────────────┘", 0x2F},
        {24, 54, "PgUp", 0xC0},
        {24, 62, "*Save*", 0xC0},
        {24, 71, "Restart", 0x28},
        {25, 54, "PgDn", 0xC0},
        {25, 61, "*Print*", 0x07},
        {25, 71, "ESC-EXIT", 0x07},
    };
    HeadlessSession session;
    bool checked = false;
    begin_race(session.terminal).then([&](const CellBuffer& cells) {
        for (const LayoutCase& c : cases) {
            SCOPED_TRACE(c.text);
            const std::string expected = c.text;
            int length = 0;
            // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx).
            // "│START│STOP│" is 18 bytes, since each bar takes three, but covers 12 cells; size()
            // would read and colour-check too far to the right.
            for (const unsigned char ch : expected) {
                length += (ch & 0xC0) != 0x80 ? 1 : 0;
            }
            EXPECT_EQ(text_at(cells, c.line, c.column, length), expected);
            for (int i = 0; i < length; ++i) {
                EXPECT_EQ(attribute_at(cells, c.line, c.column + i), c.attribute);
            }
        }
        // Stays false if the callback is never reached, which would otherwise let the test pass
        // with no cell compared.
        checked = true;
    });
    session.terminal.escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(checked);
    EXPECT_EQ(session.terminal.title(), "Talvorn");
}

TEST(TimingScreen, EscapeEndsTheProgramWithABlackEmptyScreen) {
    HeadlessSession session;
    begin_race(session.terminal).escape();
    const auto status = session.run();
    // The status is empty when the script runs out with the program still running, so this must
    // hold before the dereference below.
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(session.terminal.stopped());
    EXPECT_FALSE(session.terminal.mouse_reporting());
    for (int line = 0; line < screen::kScreenLines; ++line) {
        for (int column = 0; column < screen::kScreenColumns; ++column) {
            ASSERT_EQ(session.terminal.screen().at(line, column), (screen::Cell{' ', 0x00}));
        }
    }
}

// No Escape is scripted after the click, so run() can return a value only if the click itself
// ended the program. Column 71 is the first cell of ESC-EXIT.
TEST(TimingScreen, EscExitEndsTheProgram) {
    HeadlessSession session;
    begin_race(session.terminal).click(25, 71);
    EXPECT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.stopped());
}

TEST(TimingScreen, ClicksOutsideEveryRegionChangeNothing) {
    HeadlessSession session;
    CellBuffer before;
    // Keeps a copy of the whole screen from before the clicks, for the later callback to compare
    // against. In the list below, 6,71 is the bar in "│START│STOP│": the box begins at column 65,
    // START fills 66 to 70 and STOP begins at 72.
    begin_race(session.terminal).then([&](const CellBuffer& cells) { before = cells; });
    // The frame between START and STOP, beside the grid, the results frame,
    // a left click in the times column, empty corners.
    for (const auto& [line, column] :
         std::vector<std::pair<int, int>>{{6, 71}, {9, 53}, {9, 57}, {1, 80}, {11, 60}, {24, 60}}) {
        session.terminal.click(line, column);
    }
    session.terminal.click(14, 65, 1);
    session.terminal.then([&](const CellBuffer& cells) { EXPECT_EQ(cells, before); });
    session.terminal.escape();
    EXPECT_TRUE(session.run().has_value());
}

// All three events land on 25,72, inside ESC-EXIT, where a real click would end the program. An
// empty result from run() is therefore the pass here, the reverse of the other tests.
TEST(TimingScreen, EventsWithMovementOrTwoButtonsAreNoClicks) {
    HeadlessSession session;
    begin_race(session.terminal)
        .mouse(screen::kMouseMoved | screen::kButton1Down, 25, 72)
        .mouse(screen::kButton1Down | screen::kButton3Down, 25, 72)
        .mouse(0, 25, 72)
        .then([](const CellBuffer&) {})
        .type("x");
    // Neither event reached ESC-EXIT: the program is still running when the script ends.
    EXPECT_FALSE(session.run().has_value());
}

TEST(StartUp, NoMouseShowsTheMessageThenTheKeyboardStillWorks) {
    HeadlessSession session;
    // Must come before run(), because the program reports the missing mouse as it starts.
    session.terminal.set_mouse_available(false);
    session.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 14), "NO MOUSE FOUND");
            EXPECT_EQ(text_at(cells, 14, 37, 6), "RETURN");
        })
        .enter()
        .then([](const CellBuffer& cells) {
            EXPECT_NE(text_at(cells, 9, 15, 14), "NO MOUSE FOUND");
        });
    begin_race(session.terminal).click(25, 71).escape();
    // A value alone would not tell which input ended the program. If the click had done it, the
    // Escape behind it would be left unplayed and script_done() would be false.
    EXPECT_TRUE(session.run().has_value());
    // The click did nothing; Escape ended the program.
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_FALSE(session.program().state().mouse_present);
}

}  // namespace
}  // namespace talvorn::testing

namespace talvorn::testing {
namespace {

// The same key does three jobs in turn, depending on what is showing: it closes the message,
// accepts the set-up screen, then starts the clock. The order of the script therefore matters.
TEST(WithoutAMouse, EnterStartsTheRaceAndTheClockSpaceTimesAndEscapeSaves) {
    HeadlessSession session;
    session.terminal.set_mouse_available(false);
    session.terminal
        .enter()  // acknowledges "NO MOUSE FOUND"
        .enter()  // OK on the set-up screen
        .then([](const screen::CellBuffer& cells) {
            // Proves that the second Enter reached the timing screen, so the next one falls on
            // START.
            EXPECT_EQ(text_at(cells, 25, 71, 8), "ESC-EXIT");
        })
        .enter()  // START
        .advance_hundredths(1234)
        .space()
        .escape();
    ASSERT_TRUE(session.run().has_value());
    std::ifstream in(session.directory.path() / "TALVORN.TXT");
    std::string line;
    std::getline(in, line);
    // 1234 hundredths are 12.34 s, written to the tenth as 12.3, and the bib reads 0000 because
    // none was entered. getline removes only the "\n" of the file's "\r\n", so the "\r" remains.
    EXPECT_EQ(line, "0000     00 12.3\r");
}

// The click on OK, not the Enter before it, opens the race; the second Enter then falls on the
// timing screen. Had it started the clock, SPACE would have recorded a time and next_time_slot
// would be 2.
TEST(WithAMouse, EnterDoesNothingOnEitherScreen) {
    HeadlessSession session;
    session.terminal.enter().click(19, 50).enter().advance_hundredths(100).space().escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().table.next_time_slot, 1);
    EXPECT_EQ(session.program().state().race_clock.read().tenths(), 0);
}

}  // namespace
}  // namespace talvorn::testing
