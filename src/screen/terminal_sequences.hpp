// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace talvorn::screen {

// The bytes the backend writes to the terminal itself, past the curses
// library: mouse reporting, the window title and what a crash puts back.

// Any-event mouse tracking with SGR reports, on and off.
inline constexpr std::string_view kMouseReportingOn = "\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1003l\x1b[?1006l";
// Bracketed paste: the terminal marks pasted text, so that none of it is
// taken as keys (a space in it as a SPACE). A terminal without it ignores it.
inline constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
inline constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";
// xterm's title stack: the shell's title is pushed at start and popped at the end.
inline constexpr std::string_view kPushTitle = "\x1b[22;0t";
inline constexpr std::string_view kPopTitle = "\x1b[23;0t";

std::string_view mouse_reporting(bool on);

// A window smaller than the 80 x 25 cells, on a terminal that takes xterm's
// window operations, is asked to grow to at least that ("ESC [ 8 ; lines ;
// columns t"; a terminal that does not honour it ignores it). Empty when the
// window is large enough, its size unknown, or the terminal not xterm-like.
std::string grow_request(int lines, int columns, bool xterm_like);

// What goes before and after the title text; no title can be set while
// `start` is empty.
struct TitleForm {
    std::string start;
    std::string end;

    bool settable() const { return !start.empty(); }
    bool operator==(const TitleForm&) const = default;
};

// The terminal description's own form (tsl, already expanded, and fsl);
// without one, OSC 0 ended by BEL on an xterm-like terminal; else none.
TitleForm title_form(std::string_view tsl, std::string_view fsl, bool xterm_like);

// The bytes that set the title. Control characters are left out of the
// text, so that none can end the sequence early. Empty when the form is not
// settable or the title is empty.
std::string title_sequence(const TitleForm& form, std::string_view title);

// The terminal description's strings that undo the program's modes.
struct RestoreCapabilities {
    std::string sgr0;   // attributes off
    std::string cnorm;  // the cursor shown
    std::string rmkx;   // keypad mode off
    std::string rmcup;  // the alternate screen left
};

// What a crash writes to give the terminal back: bracketed paste off, mouse
// reporting off (when it was available), attributes reset, the cursor shown, keypad mode off, the
// shell's title popped (when it was pushed), the normal screen again.
std::string restore_sequence(const RestoreCapabilities& capabilities, bool mouse_available,
                             bool title_pushed);

}  // namespace talvorn::screen
