// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminal_family.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_names.hpp"

namespace talvorn::screen {

// Checks what terminal_family concludes from a terminal type name and from whether terminfo has a
// mouse key. Two tables feed one parameterised test: types that count as xterm-like, expected to
// have a mouse with or without that key, and others, where the key decides except for the linux
// types, dumb and an empty name. PrintTo spells out both flags when a comparison fails.
void PrintTo(const TerminalFamily& family, std::ostream* os) {
    *os << (family.xterm_like ? "xterm-like" : "not xterm-like")
        << (family.mouse ? ", mouse" : ", no mouse");
}

namespace {

// The three outcomes the tables expect; no case expects an xterm-like terminal without a mouse.
constexpr TerminalFamily kXtermLike{true, true};
constexpr TerminalFamily kMouseOnly{false, true};
constexpr TerminalFamily kNeither{false, false};

struct Case {
    // Kept apart from term because a type can occur twice with different mouse keys and may be
    // empty, while gtest needs distinct case names.
    const char* name;
    const char* term;
    bool terminfo_has_mouse_key;
    TerminalFamily expected;
};

// Shows a failing case by its name instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class TerminalFamilyTable : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalFamilyTable, FollowsTheTerminalType) {
    EXPECT_EQ(terminal_family(GetParam().term, GetParam().terminfo_has_mouse_key),
              GetParam().expected);
}

// The mouse key is absent in all but the last case, so the mouse follows from the type name alone;
// the last one shows that having the key changes nothing.
INSTANTIATE_TEST_SUITE_P(
    XtermFamily, TerminalFamilyTable,
    ::testing::Values(Case{"xterm", "xterm", false, kXtermLike},
                      Case{"xterm 256color", "xterm-256color", false, kXtermLike},
                      Case{"xterm kitty", "xterm-kitty", false, kXtermLike},
                      Case{"tmux 256color", "tmux-256color", false, kXtermLike},
                      Case{"screen", "screen", false, kXtermLike},
                      Case{"screen 256color", "screen-256color", false, kXtermLike},
                      Case{"rxvt unicode", "rxvt-unicode-256color", false, kXtermLike},
                      Case{"alacritty", "alacritty", false, kXtermLike},
                      Case{"kitty", "kitty", false, kXtermLike},
                      Case{"foot", "foot", false, kXtermLike},
                      Case{"vte 256color", "vte-256color", false, kXtermLike},
                      Case{"gnome 256color", "gnome-256color", false, kXtermLike},
                      Case{"konsole 256color", "konsole-256color", false, kXtermLike},
                      Case{"wezterm", "wezterm", false, kXtermLike},
                      Case{"putty 256color", "putty-256color", false, kXtermLike},
                      Case{"mintty", "mintty", false, kXtermLike},
                      Case{"st", "st", false, kXtermLike},
                      Case{"st 256color", "st-256color", false, kXtermLike},
                      Case{"xterm with a mouse key", "xterm", true, kXtermLike}),
    ::talvorn::testing::CaseName{});

// A family name has to start the type and be followed by its end or a hyphen: st and st-256color
// match above, stterm and my-xterm do not. The linux rule likewise covers linux-16color.
INSTANTIATE_TEST_SUITE_P(
    Others, TerminalFamilyTable,
    ::testing::Values(Case{"a type that only starts like st", "stterm", false, kNeither},
                      Case{"a type that only starts like st, with a mouse key", "stterm", true,
                           kMouseOnly},
                      Case{"vt100", "vt100", false, kNeither},
                      Case{"another type with a mouse key", "ansi", true, kMouseOnly},
                      Case{"the family name inside, not at the start", "my-xterm", false, kNeither},
                      Case{"linux", "linux", false, kNeither},
                      Case{"linux with a mouse key goes through gpm", "linux", true, kNeither},
                      Case{"linux 16color", "linux-16color", true, kNeither},
                      Case{"dumb", "dumb", true, kNeither}, Case{"no TERM", "", true, kNeither}),
    ::talvorn::testing::CaseName{});

}  // namespace
}  // namespace talvorn::screen

namespace talvorn::screen {
namespace {

TEST(BlindTerminalNotice, SaysPlainlyThatTheTimerCannotBeShownAndWhatStillWorks) {
    const std::string notice = blind_terminal_notice("dumb", false);
    EXPECT_TRUE(
        notice.starts_with("Talvorn: this terminal (TERM=dumb) cannot move the cursor.\r\n"))
        << notice;
    EXPECT_NE(notice.find("It cannot show the timer, but the keys still work"), std::string::npos);
    EXPECT_NE(notice.find("SPACE records a finish,\r\nEscape saves and leaves"), std::string::npos);
    for (std::size_t at = 0, end = 0; (end = notice.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
        EXPECT_LT(end - at, 80u) << notice.substr(at, end - at);
    }
    EXPECT_NE(notice.find("TERM=xterm-256color"), std::string::npos);
    EXPECT_NE(blind_terminal_notice("", false).find("(TERM=unset)"), std::string::npos);
    EXPECT_EQ(blind_terminal_notice("xterm-256color", true), "");
    EXPECT_EQ(blind_terminal_notice("linux", true), "");
}

}  // namespace
}  // namespace talvorn::screen
