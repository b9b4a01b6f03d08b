// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/curses_canvas.hpp"

// Paints the stored frame, or the size notice, into the curses window. fit records the window's
// size and chooses between the two; redraw and refit rely on that record. draw asks diff_ for the
// changed cells and puts each into stdscr, then sends the result with one doupdate. Whatever
// spoils the window's contents must also call diff_.forget, or unchanged cells would stay missing.
#define NCURSES_NOMACROS 1
// Both macros must come before the include: this one makes curses.h declare cchar_t and the
// wide-character calls, the other keeps its function-like macros from clashing with C++ names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <string_view>

#include "screen/cp437.hpp"
#include "screen/window_size.hpp"

namespace talvorn::screen {

namespace {

// make_pair passes these numbers to init_pair unconverted, so a mismatch would show wrong colours.
static_assert(COLOR_BLACK == kTerminalBlack && COLOR_RED == kTerminalRed &&
                  COLOR_GREEN == kTerminalGreen && COLOR_YELLOW == kTerminalYellow &&
                  COLOR_BLUE == kTerminalBlue && COLOR_MAGENTA == kTerminalMagenta &&
                  COLOR_CYAN == kTerminalCyan && COLOR_WHITE == kTerminalWhite,
              "the curses colour numbers are the terminal's");

constexpr std::string_view kTooSmall =
    "Talvorn needs a terminal of at least 80 x 25 - clicks are paused";

bool make_pair(short pair, short foreground, short background) {
    return init_pair(pair, foreground, background) == OK;
}

}  // namespace

void CursesCanvas::open(int colours, int colour_pairs) {
    colours_ = colours;
    pairs_.reset(colour_pairs);
    diff_.forget();
    cursor_known_ = false;
    cursor_shown_ = -1;
}

void CursesCanvas::present(const CellBuffer& cells, const CursorState& cursor, bool drawing) {
    cursor_ = cursor;
    if (!drawing || too_small_) {
        held_ = cells;
        holding_ = true;
        return;
    }
    holding_ = false;
    draw(cells);
}

void CursesCanvas::fit() {
    drawn_lines_ = LINES;
    drawn_columns_ = COLS;
    too_small_ = too_small_for_screen(LINES, COLS);
    if (too_small_) {
        show_size_notice();
        return;
    }
    // The newest frame: one kept while none could be drawn, else the last drawn.
    draw(holding_ ? held_ : diff_.last_frame());
    holding_ = false;
}

bool CursesCanvas::refit(int out_fd) {
    if (const auto size = window_size(out_fd);
        size && (size->lines != LINES || size->columns != COLS)) {
        resize_term(size->lines, size->columns);
    }
    if (LINES == drawn_lines_ && COLS == drawn_columns_) {
        return false;
    }
    // The library's windows have the new size already; draw everything afresh.
    werase(stdscr);
    clearok(curscr, TRUE);
    diff_.forget();
    cursor_known_ = false;
    fit();
    return true;
}

bool CursesCanvas::cursor_unchanged() const {
    return cursor_known_ && cursor_.visible == cursor_sent_.visible &&
           (!cursor_.visible ||
            (cursor_.line == cursor_sent_.line && cursor_.column == cursor_sent_.column));
}

void CursesCanvas::draw(const CellBuffer& frame) {
    const auto changes = diff_.changes(frame);
    if (changes.empty() && cursor_unchanged()) {
        return;  // the window shows this already: no update, not even an empty one
    }
    for (const CellChange& change : changes) {
        const CellLook look = cell_look(change.cell.attribute, colours_);
        attr_t attributes = A_NORMAL;
        if (look.bold) {
            attributes |= A_BOLD;
        }
        if (look.reverse) {
            attributes |= A_REVERSE;
        }
        const short pair =
            look.coloured ? pairs_.pair_for(look.foreground, look.background, make_pair) : 0;
        const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(change.cell.character)), 0};
        cchar_t glyph{};
        setcchar(&glyph, text, attributes, pair, nullptr);
        // add_wchnstr does not move the cursor, so the last cell of the last
        // line is written like any other.
        mvwadd_wchnstr(stdscr, change.line, change.column, &glyph, 1);
    }

    const int visible = cursor_.visible ? 1 : 0;
    if (visible != cursor_shown_) {
        curs_set(visible);
        cursor_shown_ = visible;
    }
    // An invisible cursor may stay wherever the last change left it: fewer bytes.
    leaveok(stdscr, cursor_.visible ? FALSE : TRUE);
    if (cursor_.visible) {
        wmove(stdscr, cursor_.line, cursor_.column);
    }
    cursor_sent_ = cursor_;
    cursor_known_ = true;
    wnoutrefresh(stdscr);
    doupdate();
}

void CursesCanvas::show_size_notice() {
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, kTooSmall.data(),
               std::min<int>(COLS, static_cast<int>(kTooSmall.size())));
    wnoutrefresh(stdscr);
    doupdate();
    diff_.forget();
    cursor_known_ = false;
}

}  // namespace talvorn::screen
