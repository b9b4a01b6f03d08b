// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/printer/printer_routines.hpp"
#include "print/request_words.hpp"
#include "print_fixture.hpp"

namespace talvorn::print {
namespace {

// Puts command words, line advances and end modes through read_request from tables and compares
// what comes back. The first two tests look at the parsed request alone; the last hands it to
// ends_job with an end mode, since the word by itself does not decide whether the job is over. A
// row that names no points or style expects 0 for them, so a refused word must leave neither set.
struct WordCase {
    const char* word;
    Command command;
    std::uint32_t points = 0;
    std::uint32_t style = 0;
};

// The edges of the words: what the routes print, set or ignore is tested through them.
TEST(RequestWords, TheEdgesOfTheCommandWords) {
    // P01 and P24 are taken as 1 and 24 points, while P00 and P25 beside them fall to OtherWord.
    // Length counts too: P1 and P10X are refused. C17 gives 7 points, not 17.
    const WordCase cases[] = {
        {"", Command::Line},
        {"P01", Command::FontSize, 1},
        {"P24", Command::FontSize, 24},
        {"P00", Command::OtherWord},
        {"P25", Command::OtherWord},
        {"P1", Command::OtherWord},
        {"P10X", Command::OtherWord},
        {"C17", Command::FontSize, 7},
        {"C11", Command::OtherWord},
        {"BOLD-REL", Command::FontStyle, 0, platform::kFontRegular},
        {"R7", Command::OtherWord},
        {"reset", Command::OtherWord},
        {"LAND", Command::OtherWord},
        {"RESETX", Command::OtherWord},
    };
    for (const WordCase& c : cases) {
        const RequestWords words = read_request(testing::command(c.word));
        EXPECT_EQ(words.command, c.command) << '"' << c.word << '"';
        EXPECT_EQ(words.points, c.points) << '"' << c.word << '"';
        EXPECT_EQ(words.style, c.style) << '"' << c.word << '"';
    }
}

TEST(RequestWords, TheLineAdvanceIsReadOnce) {
    struct Case {
        const char* advance;
        bool new_page;
        int empty_lines;
    };
    // 02, 03 and 98 ask for one empty line fewer than their number, so 98 gives 97; 99 turns the
    // page and adds no lines. Blanks, a half-filled field and a lone digit count as no advance.
    const Case cases[] = {
        {"01", false, 0}, {"02", false, 1}, {"03", false, 2}, {"98", false, 97}, {"99", true, 0},
        {"00", false, 0}, {"  ", false, 0}, {"1 ", false, 0}, {"x9", false, 0},  {"9", false, 0},
    };
    for (const Case& c : cases) {
        const RequestWords words = read_request(testing::line("TEXT", c.advance));
        EXPECT_EQ(words.advance.new_page, c.new_page) << '"' << c.advance << '"';
        EXPECT_EQ(words.advance.empty_lines, c.empty_lines) << '"' << c.advance << '"';
    }
}

TEST(RequestWords, WhichRequestsEndTheJob) {
    struct Case {
        const char* word;
        EndMode mode;
        bool ends;
    };
    // The same word gives different answers by mode: RESET ends the job except under MultiReport,
    // and under Halt even a request without a word ends it.
    const Case cases[] = {
        {"RESET", EndMode::None, true},   {"RESET", EndMode::MultiReport, false},
        {"RESET", EndMode::Copies, true}, {"RESET", EndMode::Halt, true},
        {"HALT", EndMode::Halt, true},    {"HALT", EndMode::MultiReport, false},
        {"", EndMode::None, false},       {"", EndMode::Halt, true},
        {"C12", EndMode::Copies, false},  {"START", EndMode::MultiReport, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ends_job(read_request(testing::command(c.word)), c.mode), c.ends)
            << '"' << c.word << "\" in end mode " << static_cast<int>(c.mode);
    }
}

}  // namespace
}  // namespace talvorn::print
