#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "popups/err001.hpp"
#include "popups/yes001.hpp"
#include "screen/cp437.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"
#include "support/script_checks.hpp"

namespace talvorn::popups {
namespace {

using screen::CellBuffer;

struct Services {
    platform::ManualClock clock;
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
            EXPECT_EQ(
                text(cells, 8, 13, 54), "┌" + std::string() + [] {
                    std::string bar;
                    for (int i = 0; i < 52; ++i)
                        bar += "─";
                    return bar;
                }() + "┐");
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
    EXPECT_EQ(s.screen.cells(), before);
    EXPECT_TRUE(s.terminal.script_done());
}

TEST(Err001, AOneLineMessageShowsABlankSecondLine) {
    Services s;
    s.terminal
        .then([](const CellBuffer& cells) {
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
    const char* name;
    std::function<void(screen::HeadlessTerminal&)> script;
    char expected;
};

class Yes001Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Yes001Answers, AnswerComesFromTheButtonClickedOrTheKeyTyped) {
    Services s;
    const CellBuffer before = s.screen.cells();
    GetParam().script(s.terminal);
    MessageRecord message("SAVE CURRENT FILE?");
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
            EXPECT_EQ(cells.at(13, 30).attribute, screen::kBlackOnLightRed);
            EXPECT_EQ(cells.at(13, 37).attribute, screen::kDarkGreyOnGreen);
            EXPECT_EQ(text(cells, 15, 13, 1), "│");
        })
        .click(14, 31);
    EXPECT_TRUE(ask_yes_no(s.screen, "SAVE CURRENT FILE?"));
}

}  // namespace
}  // namespace talvorn::popups
