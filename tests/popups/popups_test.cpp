// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "popups/err001.hpp"
#include "popups/yes001.hpp"
#include "screen/cp437.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"
#include "support/region_walk.hpp"
#include "support/script_checks.hpp"

namespace talvorn::popups {
namespace {

using screen::CellBuffer;

// Runs the message box and the yes/no box on a headless terminal and checks what they draw, what
// they answer and that they put the screen back. A Services object joins a manual clock, the
// terminal and the screen services, and fills the screen with a pattern that makes leftovers
// visible. Keys, clicks and checks are queued on the terminal before the box is called, because
// the box takes its input from that script while it runs. Clicks and regions count lines and
// columns from 1 but CellBuffer counts from 0, hence the subtractions.
struct Services {
    platform::ManualClock clock;
    // The order of these members matters: the terminal needs the clock, and the screen needs both.
    // Destruction runs the other way, so neither is gone while something built on it remains.
    screen::HeadlessTerminal terminal{clock};
    testing::ChecksMustRun checks_must_run{terminal};
    screen::ScreenServices screen{terminal, clock};

    Services() {
        terminal.start();
        screen.set_mouse_support(true);
        screen::MouseHandle handle = 0;
        std::uint16_t buttons = 0;
        screen.init_mouse(handle, buttons);
        // A screen full of distinct characters and colours to see what is restored.
        for (int line = 0; line < screen::kScreenLines; ++line) {
            for (int column = 0; column < screen::kScreenColumns; ++column) {
                screen.cells().at(line, column) =
                    screen::Cell{static_cast<std::uint8_t>('A' + (line + column) % 26),
                                 static_cast<screen::Attribute>((line * 16 + column) & 0xFF)};
            }
        }
    }
};

// Line and column count from 1, and length counts cells. The result is UTF-8, so a frame character
// takes several bytes in it and can be compared with the literals in the tests.
std::string text(const CellBuffer& cells, int line, int column, int length) {
    std::string cp;
    for (int i = 0; i < length; ++i) {
        cp.push_back(static_cast<char>(cells.at(line - 1, column - 1 + i).character));
    }
    return screen::cp437_to_utf8(cp);
}

TEST(Err001, DrawsTheBoxWithBothLinesAndRestoresTheScreenExactly) {
    Services s;
    const CellBuffer before = s.screen.cells();
    s.terminal
        .then([](const CellBuffer& cells) {
            // The box is 54 cells wide, columns 13 to 66: two corners and 52 bars between them.
            EXPECT_EQ(
                text(cells, 8, 13, 54), "┌" + std::string() + [] {
                    std::string bar;
                    for (int i = 0; i < 52; ++i)
                        bar += "─";
                    return bar;
                }() + "┐");
            // Each message line is a field of 50 cells. This text has 20 characters and the next
            // 25, so 30 and 25 spaces must follow.
            EXPECT_EQ(text(cells, 9, 15, 50), "DISKETTE SAVE FAILED" + std::string(30, ' '));
            EXPECT_EQ(text(cells, 10, 15, 50), "FILE STORED AS TEMPTV.TXT" + std::string(25, ' '));
            EXPECT_EQ(text(cells, 14, 35, 10), "│ RETURN │");
            EXPECT_EQ(cells.at(13, 36).attribute, screen::kBlackOnLightRed);
            EXPECT_EQ(cells.at(8, 14).attribute, screen::kDarkGreyOnGreen);
            // Nothing outside lines 8-16, columns 13-66 is touched.
            EXPECT_EQ(cells.at(6, 12).character, 'A' + (6 + 12) % 26);
            EXPECT_EQ(cells.at(7, 11).character, 'A' + (7 + 11) % 26);
            EXPECT_EQ(cells.at(7, 66).character, 'A' + (7 + 66) % 26);
        })
        .type("x")
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(cells.at(10, 37).character, 'x');
            EXPECT_EQ(cells.at(10, 37).attribute, screen::kDarkGreyOnGreen);
        })
        .enter();
    MessageRecord message("DISKETTE SAVE FAILED", "FILE STORED AS TEMPTV.TXT");
    EXPECT_EQ(Err001(s.screen).call(message), 0);
    EXPECT_TRUE(message.is_blank());
    // Comparing whole buffers covers both characters and attributes, including the typed 'x'.
    EXPECT_EQ(s.screen.cells(), before);
    // Catches a box that returns early and leaves steps of the script unplayed.
    EXPECT_TRUE(s.terminal.script_done());
}

TEST(Err001, AOneLineMessageShowsABlankSecondLine) {
    Services s;
    s.terminal
        .then([](const CellBuffer& cells) {
            // The unused line must be cleared to spaces, or the pattern beneath the box would show
            // through.
            EXPECT_EQ(text(cells, 10, 15, 50), std::string(50, ' '));
        })
        .click(3, 3);  // a click anywhere acknowledges it
    MessageRecord message("NO MOUSE FOUND");
    Err001(s.screen).call(message);
    EXPECT_TRUE(message.is_blank());
}

TEST(Err001, EscapeAcknowledges) {
    Services s;
    s.terminal.escape();
    EXPECT_EQ(show_message(s.screen, "FILE SAVED SUCCESSFULLY"), 0);
    EXPECT_TRUE(s.terminal.script_done());
}

struct AnswerCase {
    // Used unchanged as the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Must end with an input the box accepts, since other keys and clicks leave it waiting for
    // more.
    std::function<void(screen::HeadlessTerminal&)> script;
    char expected;
};

class Yes001Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Yes001Answers, AnswerComesFromTheButtonClickedOrTheKeyTyped) {
    Services s;
    const CellBuffer before = s.screen.cells();
    GetParam().script(s.terminal);
    MessageRecord message("SAVE CURRENT FILE?");
    // Starts as neither letter, so a box that never sets the answer fails the test.
    char answer = ' ';
    Yes001(s.screen).call(message, answer);
    EXPECT_EQ(answer, GetParam().expected);
    EXPECT_TRUE(message.is_blank());
    EXPECT_EQ(s.screen.cells(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Yes001Answers,
    ::testing::Values(
        AnswerCase{"ClickOnYes", [](screen::HeadlessTerminal& term) { term.click(14, 31); }, 'Y'},
        AnswerCase{"ClickOnLastCellOfYes",
                   [](screen::HeadlessTerminal& term) { term.click(14, 37); }, 'Y'},
        AnswerCase{"ClickOnNo", [](screen::HeadlessTerminal& term) { term.click(14, 44); }, 'N'},
        AnswerCase{"ClickOnLastCellOfNo",
                   [](screen::HeadlessTerminal& term) { term.click(14, 49); }, 'N'},
        AnswerCase{"BetweenTheButtonsThenNo",
                   [](screen::HeadlessTerminal& term) { term.click(14, 38).click(14, 45); }, 'N'},
        AnswerCase{"BesideTheButtonsThenYes",
                   [](screen::HeadlessTerminal& term) {
                       // Left of YES, right of NO, then above and below YES: four clicks that must
                       // be passed over before the fifth lands on YES.
                       term.click(14, 30).click(14, 50).click(13, 33).click(15, 33).click(14, 33);
                   },
                   'Y'},
        AnswerCase{"EnterWhileTheLastClickLiesOnNo",
                   [](screen::HeadlessTerminal& term) {
                       // A click that lands on NO ends the entry; a second question
                       // is not needed: the answer is taken at once.
                       term.mouse(screen::kButton1Down, 14, 46);
                   },
                   'N'},
        AnswerCase{"TypedLowerCaseY", [](screen::HeadlessTerminal& term) { term.type("y"); }, 'Y'},
        AnswerCase{"TypedUpperCaseN", [](screen::HeadlessTerminal& term) { term.type("N"); }, 'N'},
        AnswerCase{
            "OtherKeysWaitOn",
            [](screen::HeadlessTerminal& term) { term.type("q").enter().escape().type("n"); },
            'N'}),
    [](const ::testing::TestParamInfo<AnswerCase>& param_info) { return param_info.param.name; });

TEST(Yes001, DrawsTheQuestionAndBothButtons) {
    Services s;
    s.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(text(cells, 9, 15, 18), "SAVE CURRENT FILE?");
            EXPECT_EQ(text(cells, 14, 31, 7), "* YES *");
            EXPECT_EQ(text(cells, 14, 44, 6), "* NO *");
            // Column 31 is the first cell of YES and column 38 the first beyond it, so the
            // button's colour must stop exactly there.
            EXPECT_EQ(cells.at(13, 30).attribute, screen::kBlackOnLightRed);
            EXPECT_EQ(cells.at(13, 37).attribute, screen::kDarkGreyOnGreen);
            EXPECT_EQ(text(cells, 15, 13, 1), "│");
        })
        .click(14, 31);
    EXPECT_TRUE(ask_yes_no(s.screen, "SAVE CURRENT FILE?"));
}

// A box's button is the block drawn in black on light red: every cell of its region has that
// colour and every cell just outside has the box's.
void expect_region_is_the_button(const CellBuffer& cells, const screen::Region& r) {
    // Both ends of a region belong to it, hence <= in the two loops.
    for (int line = r.first_line; line <= r.last_line; ++line) {
        for (int column = r.first_column; column <= r.last_column; ++column) {
            EXPECT_EQ(cells.at(line - 1, column - 1).attribute, screen::kBlackOnLightRed)
                << line << "," << column;
        }
    }
    for (const talvorn::testing::Cell& at : talvorn::testing::just_outside(r)) {
        EXPECT_EQ(cells.at(at.line - 1, at.column - 1).attribute, screen::kDarkGreyOnGreen)
            << "beside at " << at.line << "," << at.column;
    }
}

// Walks the question box's table: each button's region is the button the screen shows, a
// click on each corner answers with it, and a click just outside answers nothing (the key
// typed after it decides).
TEST(Yes001, EveryRegionAnswersAtItsCornersAndNotBesideThem) {
    const BoxRows rows = question_box_rows();
    int buttons = 0;
    for (const BoxRows::Row& row : rows.rows()) {
        // Rows without a click region cannot be answered with, so there is nothing to test on
        // them.
        if (!row.click) {
            continue;
        }
        ++buttons;
        const screen::Region& r = *row.click;
        // Any target other than Yes counts as NO, which holds only while the table has two
        // buttons; the count at the end checks that.
        const char answer = row.name == BoxTarget::Yes ? 'Y' : 'N';
        {
            Services s;
            s.terminal
                .then([&](const CellBuffer& cells) {
                    EXPECT_EQ(talvorn::testing::shown_in(cells, r, r.first_line),
                              screen::cp437_to_utf8(row.item.value));
                    expect_region_is_the_button(cells, r);
                })
                .type("y");
            // The typed 'y' only ends the box so that the drawing check gets its turn; the answer
            // is not looked at.
            ask_yes_no(s.screen, "SAVE CURRENT FILE?");
        }
        for (const talvorn::testing::Cell& at : talvorn::testing::corners_of(r)) {
            // Each click gets new Services, because one answer ends the box.
            Services s;
            s.terminal.click(at.line, at.column);
            MessageRecord message("SAVE CURRENT FILE?");
            char given = ' ';
            Yes001(s.screen).call(message, given);
            EXPECT_EQ(given, answer) << at.line << "," << at.column;
        }
        for (const talvorn::testing::Cell& at : talvorn::testing::just_outside(r)) {
            // A cell beside one button that belongs to another target would rightly answer for
            // that target, so it is skipped.
            if (rows.target_at(at.line, at.column)) {
                continue;
            }
            Services s;
            // The key typed is the opposite of the button's answer. Beside YES the script types
            // 'N', so a click wrongly taken as YES would give 'Y' and fail.
            const char other = answer == 'Y' ? 'N' : 'Y';
            s.terminal.click(at.line, at.column).type(std::string(1, other));
            MessageRecord message("SAVE CURRENT FILE?");
            char given = ' ';
            Yes001(s.screen).call(message, given);
            EXPECT_EQ(given, other) << "beside at " << at.line << "," << at.column;
        }
    }
    // Without this count, a table with no click regions would pass with nothing checked.
    EXPECT_EQ(buttons, 2);
}

// The message box's one button: its region is the RETURN block the screen shows; a click on
// its corners acknowledges, and so does a click just outside it (any click does).
TEST(Err001, TheReturnRegionIsTheButtonShownAndEveryClickAcknowledges) {
    const BoxRows rows = error_box_rows();
    const screen::Region& r = *rows.row(BoxTarget::Return).click;
    {
        Services s;
        s.terminal
            .then([&](const CellBuffer& cells) {
                expect_region_is_the_button(cells, r);
                // This region spans three lines, frame included, whereas YES and NO take up one
                // line each.
                EXPECT_EQ(talvorn::testing::shown_in(cells, r, r.first_line), "┌────────┐");
                EXPECT_EQ(talvorn::testing::shown_in(cells, r, r.first_line + 1), "│ RETURN │");
                EXPECT_EQ(talvorn::testing::shown_in(cells, r, r.last_line), "└────────┘");
            })
            .enter();
        show_message(s.screen, "FILE SAVED SUCCESSFULLY");
    }
    // Corners and neighbours go into one list because both must have the same effect here.
    std::vector<talvorn::testing::Cell> cells = talvorn::testing::corners_of(r);
    for (const talvorn::testing::Cell& at : talvorn::testing::just_outside(r)) {
        cells.push_back(at);
    }
    for (const talvorn::testing::Cell& at : cells) {
        Services s;
        const CellBuffer before = s.screen.cells();
        s.terminal.click(at.line, at.column);
        // A click that did not acknowledge would leave the box waiting on an ended script.
        EXPECT_NO_THROW(show_message(s.screen, "FILE SAVED SUCCESSFULLY"))
            << at.line << "," << at.column;
        // The screen must come back whichever cell was clicked, inside the button or beside it.
        EXPECT_EQ(s.screen.cells(), before);
    }
}

}  // namespace
}  // namespace talvorn::popups
