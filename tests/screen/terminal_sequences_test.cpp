// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminal_sequences.hpp"

#include <gtest/gtest.h>

namespace talvorn::screen {
namespace {

TEST(TerminalSequences, ASmallWindowIsAskedToGrowToTheCellsItLacks) {
    struct Case {
        int lines;
        int columns;
        bool xterm_like;
        const char* request;
    };
    const Case cases[] = {
        {24, 80, true, "\x1b[8;25;80t"},
        {25, 79, true, "\x1b[8;25;80t"},
        {20, 132, true, "\x1b[8;25;132t"},
        {50, 40, true, "\x1b[8;50;80t"},
        {25, 80, true, ""},
        {40, 120, true, ""},
        {24, 80, false, ""},
        {0, 0, true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grow_request(c.lines, c.columns, c.xterm_like), c.request)
            << c.lines << " x " << c.columns << (c.xterm_like ? " xterm-like" : "");
    }
}

// Checks the exact bytes sent to set the window title, to switch mouse reporting, and to put the
// terminal back at the end. title_form chooses the opening and closing strings, and title_sequence
// puts the title between them, or returns nothing when the form cannot be set or the title is
// empty.
TEST(TerminalSequences, TitleTakesTheTerminalsOwnFormElseOscZeroOnXtermLikeOnly) {
    EXPECT_EQ(title_form("\x1b]2;", "\x1b\\", true), (TitleForm{"\x1b]2;", "\x1b\\"}));
    EXPECT_EQ(title_form("\x1b]2;", "\a", false), (TitleForm{"\x1b]2;", "\a"}));
    EXPECT_EQ(title_form("", "", true), (TitleForm{"\x1b]0;", "\a"}));
    EXPECT_FALSE(title_form("", "\a", false).settable());

    const TitleForm osc0 = title_form("", "", true);
    EXPECT_EQ(title_sequence(osc0, "Talvorn"), "\x1b]0;Talvorn\a");
    EXPECT_EQ(title_sequence(osc0, ""), "");
    EXPECT_EQ(title_sequence(TitleForm{}, "Talvorn"), "");
}

TEST(TerminalSequences, TitleLeavesOutControlCharactersThatWouldEndItEarly) {
    const TitleForm osc0{"\x1b]0;", "\a"};
    // Only the control bytes go. The printable "]0;" after the removed escape stays as plain text,
    // and the final bell is the form's own ending.
    EXPECT_EQ(title_sequence(osc0, "XC\a Race\x1b]0;\x7F\n\t"), "\x1b]0;XC Race]0;\a");
    // Bytes from 0x80 up pass unchanged, even a lone 0xB0 that is not valid UTF-8.
    EXPECT_EQ(title_sequence(osc0, "Caf\xC3\xA9 \xB0"), "\x1b]0;Caf\xC3\xA9 \xB0\a");
}

TEST(TerminalSequences, RestoreUndoesOnlyWhatWasDone) {
    const RestoreCapabilities caps{"<sgr0>", "<cnorm>", "<rmkx>", "<rmcup>"};
    // Bracketed paste is always turned on, so always off again.
    EXPECT_EQ(restore_sequence(caps, false, false), "\x1b[?2004l<sgr0><cnorm><rmkx><rmcup>");
    EXPECT_EQ(restore_sequence(caps, true, false),
              "\x1b[?2004l\x1b[?1003l\x1b[?1006l<sgr0><cnorm><rmkx><rmcup>");
    // The title is popped while still on the alternate screen.
    EXPECT_EQ(restore_sequence(caps, true, true),
              "\x1b[?2004l\x1b[?1003l\x1b[?1006l<sgr0><cnorm><rmkx>\x1b[23;0t<rmcup>");
    EXPECT_EQ(restore_sequence(RestoreCapabilities{}, false, true), "\x1b[?2004l\x1b[23;0t");
}

TEST(TerminalSequences, MouseReportingIsAnyEventTrackingWithSgrReports) {
    EXPECT_EQ(mouse_reporting(true), "\x1b[?1003h\x1b[?1006h");
    EXPECT_EQ(mouse_reporting(false), "\x1b[?1003l\x1b[?1006l");
    EXPECT_EQ(kBracketedPasteOn, "\x1b[?2004h");
    EXPECT_EQ(kBracketedPasteOff, "\x1b[?2004l");
}

}  // namespace
}  // namespace talvorn::screen
