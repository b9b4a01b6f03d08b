// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/vt_screen.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace talvorn::bench {

// Models a terminal's screen as a grid of code points, one per cell, without colours. feed passes
// each byte to a state machine that either prints a character, runs a control or collects an
// escape sequence, and the cursor, margins and grid change accordingly. Cursor and margins count
// from 0 inside, while text and line_text take lines from 1. A pending wrap is shared state:
// printing in the last column sets it, and cursor moves and line feeds clear it.
VtScreen::VtScreen(int lines, int columns)
    : lines_(lines),
      columns_(columns),
      cells_(static_cast<std::size_t>(lines * columns), U' '),
      bottom_(lines - 1) {}

// The parser state lives in members, so a sequence or a UTF-8 character split between two reads
// carries on with the next call.
void VtScreen::feed(std::string_view bytes) {
    for (const char c : bytes) {
        byte(static_cast<unsigned char>(c));
    }
}

// Cells outside the screen are left out, so the result may be shorter than asked for, and a line
// off the screen gives an empty string.
std::string VtScreen::text(int line, int column, int length) const {
    std::string out;
    if (line < 1 || line > lines_) {
        return out;
    }
    for (int c = column - 1; c < column - 1 + length && c < columns_; ++c) {
        if (c >= 0) {
            platform::append_utf8(out, cell(line - 1, c));
        }
    }
    return out;
}

bool VtScreen::contains(std::string_view utf8) const {
    for (int line = 1; line <= lines_; ++line) {
        if (line_text(line).find(utf8) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string VtScreen::dump() const {
    std::string out;
    for (int line = 1; line <= lines_; ++line) {
        out += line_text(line);
        out += '\n';
    }
    return out;
}

void VtScreen::byte(unsigned char b) {
    switch (state_) {
        case State::Ground:
            break;
        case State::Escape:
            escape(b);
            return;
        case State::Charset:
            state_ = State::Ground;  // the designated character set: no effect here
            return;
        case State::Csi:
            if (b >= '0' && b <= '9') {
                if (!param_started_) {
                    params_.push_back(0);
                    param_started_ = true;
                }
                // The cap keeps a long run of digits from overflowing the int.
                params_.back() = std::min(params_.back() * 10 + (b - '0'), 100000);
            } else if (b == ';' || b == ':') {
                if (!param_started_) {
                    params_.push_back(-1);
                }
                param_started_ = false;
            } else if (b >= 0x3C && b <= 0x3F) {
                private_ = true;
            } else if (b >= 0x20 && b <= 0x2F) {
                intermediate_ = true;
            } else if (b >= 0x40 && b <= 0x7E) {
                state_ = State::Ground;
                csi(b);
            } else if (b < 0x20) {
                // A control byte inside a sequence acts at once and the sequence goes on after it.
                // ESC is the exception: control switches the state, which drops the unfinished
                // sequence and starts a new one.
                control(b);
            } else {
                state_ = State::Ground;
            }
            return;
        case State::String:
            // Titles and other strings are swallowed until BEL or ESC backslash; none of their
            // bytes may reach the grid.
            if (b == 0x07) {
                state_ = State::Ground;
            } else if (b == 0x1B) {
                state_ = State::StringEscape;
            }
            return;
        case State::StringEscape:
            state_ = b == '\\' ? State::Ground : State::String;
            return;
    }
    if (utf8_remaining_ > 0) {
        if ((b & 0xC0) == 0x80) {
            // Each continuation byte adds six bits. E2 94 8C starts as 2, becomes 94 hex and then
            // 250C hex, the upper left box corner.
            utf8_value_ = (utf8_value_ << 6) | (b & 0x3F);
            if (--utf8_remaining_ == 0) {
                print(utf8_value_);
            }
            return;
        }
        // A character cut short prints one replacement mark. The byte that interrupted it is then
        // handled afresh below, so an ESC or a letter there is not lost.
        utf8_remaining_ = 0;
        print(U'\uFFFD');
    }
    if (b < 0x20 || b == 0x7F) {
        control(b);
    } else if (b < 0x80) {
        print(b);
    } else if ((b & 0xE0) == 0xC0) {
        utf8_value_ = b & 0x1F;
        utf8_remaining_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
        utf8_value_ = b & 0x0F;
        utf8_remaining_ = 2;
    } else if ((b & 0xF8) == 0xF0) {
        utf8_value_ = b & 0x07;
        utf8_remaining_ = 3;
    } else {
        print(U'\uFFFD');
    }
}

void VtScreen::control(unsigned char b) {
    switch (b) {
        case 0x1B:
            state_ = State::Escape;
            break;
        case '\r':
            column_ = 0;
            wrap_pending_ = false;
            break;
        case '\n':
        case 0x0B:
        case 0x0C:
            line_feed();
            break;
        case '\b':
            if (column_ > 0) {
                --column_;
            }
            wrap_pending_ = false;
            break;
        case '\t':
            // Tab stops are every 8 columns: column 3 goes to 8 and 8 goes to 16, but never past
            // the last column.
            column_ = std::min((column_ / 8 + 1) * 8, columns_ - 1);
            wrap_pending_ = false;
            break;
        default:
            break;  // bell, shifts and the rest change nothing we read
    }
}

void VtScreen::escape(unsigned char b) {
    state_ = State::Ground;
    switch (b) {
        case '[':
            state_ = State::Csi;
            params_.clear();
            param_started_ = false;
            private_ = false;
            intermediate_ = false;
            break;
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X':
            state_ = State::String;
            break;
        case '(':
        case ')':
        case '*':
        case '+':
        case '#':
        case '%':
            // One more byte follows these and names the set; without this state it would be
            // printed as text.
            state_ = State::Charset;
            break;
        case '7':
            // ESC 7 and CSI s share this one slot, which holds the position only.
            saved_line_ = line_;
            saved_column_ = column_;
            break;
        case '8':
            move_to(saved_line_, saved_column_);
            break;
        case 'D':
            line_feed();
            break;
        case 'E':
            column_ = 0;
            line_feed();
            break;
        case 'M':
            reverse_index();
            break;
        case 'c':
            // A full reset also drops the scroll margins; left in place, they would confine later
            // line feeds to the old region.
            std::fill(cells_.begin(), cells_.end(), U' ');
            top_ = 0;
            bottom_ = lines_ - 1;
            move_to(0, 0);
            break;
        default:
            break;
    }
}

int VtScreen::param(std::size_t index, int fallback) const {
    // Missing, omitted and zero parameters all take the fallback, so a move by 0 moves by 1, as
    // terminals do.
    if (index >= params_.size() || params_[index] <= 0) {
        return fallback;
    }
    return params_[index];
}

void VtScreen::move_to(int line, int column) {
    // Targets off the screen stop at its edge, so callers can pass unchecked sums and cell is not
    // indexed out of range.
    line_ = std::clamp(line, 0, lines_ - 1);
    column_ = std::clamp(column, 0, columns_ - 1);
    wrap_pending_ = false;
}

void VtScreen::csi(unsigned char final) {
    // Private sequences reuse the final letters for other purposes. Without this check ESC [ ? 1
    // s, for example, would overwrite the saved cursor.
    if (private_ || intermediate_) {
        return;  // modes and queries
    }
    const int n = param(0, 1);
    switch (final) {
        case 'A':
            move_to(std::max(line_ - n, line_ >= top_ ? top_ : 0), column_);
            break;
        case 'B':
        case 'e':
            move_to(std::min(line_ + n, line_ <= bottom_ ? bottom_ : lines_ - 1), column_);
            break;
        case 'C':
        case 'a':
            move_to(line_, column_ + n);
            break;
        case 'D':
            move_to(line_, column_ - n);
            break;
        case 'E':
            move_to(line_ + n, 0);
            break;
        case 'F':
            move_to(line_ - n, 0);
            break;
        case 'G':
        case '`':
            move_to(line_, n - 1);
            break;
        case 'd':
            move_to(n - 1, column_);
            break;
        case 'H':
        case 'f':
            move_to(param(0, 1) - 1, param(1, 1) - 1);
            break;
        case 'J': {
            const int mode = std::max(param(0, 0), 0);
            if (mode == 0) {
                erase(line_, column_, columns_);
                for (int l = line_ + 1; l < lines_; ++l) {
                    erase(l, 0, columns_);
                }
            } else if (mode == 1) {
                for (int l = 0; l < line_; ++l) {
                    erase(l, 0, columns_);
                }
                // The cell under the cursor is erased too, hence the + 1.
                erase(line_, 0, column_ + 1);
            } else {
                // Modes above 1 blank the whole grid and leave the cursor where it is.
                std::fill(cells_.begin(), cells_.end(), U' ');
            }
            break;
        }
        case 'K': {
            const int mode = std::max(param(0, 0), 0);
            if (mode == 0) {
                erase(line_, column_, columns_);
            } else if (mode == 1) {
                erase(line_, 0, column_ + 1);
            } else {
                erase(line_, 0, columns_);
            }
            break;
        }
        case 'X':
            erase(line_, column_, std::min(column_ + n, columns_));
            break;
        case '@': {
            const int count = std::min(n, columns_ - column_);
            // Copies from the right end so that no cell is overwritten before it has been read.
            // Inserting 2 at column 10 of 80 moves 77 to 79 and finally 10 to 12, then blanks 10
            // and 11.
            for (int c = columns_ - 1; c >= column_ + count; --c) {
                cell(line_, c) = cell(line_, c - count);
            }
            erase(line_, column_, column_ + count);
            break;
        }
        case 'P': {
            const int count = std::min(n, columns_ - column_);
            // Deleting closes the gap leftwards, so here the copy runs from left to right.
            for (int c = column_; c < columns_ - count; ++c) {
                cell(line_, c) = cell(line_, c + count);
            }
            erase(line_, columns_ - count, columns_);
            break;
        }
        case 'L':
            // Inserting lines scrolls only the part from the cursor down to the bottom margin.
            // With the cursor outside the margins it does nothing.
            if (line_ >= top_ && line_ <= bottom_) {
                scroll_down(line_, bottom_, n);
                column_ = 0;
            }
            break;
        case 'M':
            if (line_ >= top_ && line_ <= bottom_) {
                scroll_up(line_, bottom_, n);
                column_ = 0;
            }
            break;
        case 'S':
            scroll_up(top_, bottom_, n);
            break;
        case 'T':
            scroll_down(top_, bottom_, n);
            break;
        case 'b':
            // The repeats go through print and so wrap and scroll like typed text. One screenful
            // is the limit, since a parameter may be as large as 100000.
            for (int i = 0; i < std::min(n, lines_ * columns_); ++i) {
                print(last_printed_);
            }
            break;
        case 'r': {
            const int top = param(0, 1) - 1;
            const int bottom = param(1, lines_) - 1;
            // A region needs at least two lines and must fit the screen, otherwise the old margins
            // stay. ESC [ 5 ; 20 r sets 4 and 19; with no parameters the region is the whole
            // screen again.
            if (top < bottom && bottom < lines_) {
                top_ = top;
                bottom_ = bottom;
                move_to(0, 0);
            }
            break;
        }
        case 's':
            saved_line_ = line_;
            saved_column_ = column_;
            break;
        case 'u':
            move_to(saved_line_, saved_column_);
            break;
        default:
            break;  // colours, modes, reports: nothing on the screen moves
    }
}

void VtScreen::print(char32_t c) {
    // The wrap waits for the next character. Wrapping at once would scroll the screen as soon as
    // its bottom right cell was filled.
    if (wrap_pending_) {
        column_ = 0;
        line_feed();
    }
    cell(line_, column_) = c;
    last_printed_ = c;
    if (column_ == columns_ - 1) {
        wrap_pending_ = true;
    } else {
        ++column_;
    }
}

// Keeps the column. The region scrolls only from the bottom margin itself; below the region the
// cursor moves down and stops on the last line without scrolling.
void VtScreen::line_feed() {
    wrap_pending_ = false;
    if (line_ == bottom_) {
        scroll_up(top_, bottom_, 1);
    } else if (line_ < lines_ - 1) {
        ++line_;
    }
}

void VtScreen::reverse_index() {
    wrap_pending_ = false;
    // Only the top margin scrolls; above it the cursor climbs to the first line and stops.
    if (line_ == top_) {
        scroll_down(top_, bottom_, 1);
    } else if (line_ > 0) {
        --line_;
    }
}

void VtScreen::scroll_up(int top, int bottom, int count) {
    // A count beyond the region's height simply blanks it all.
    count = std::min(count, bottom - top + 1);
    for (int l = top; l <= bottom; ++l) {
        for (int c = 0; c < columns_; ++c) {
            cell(l, c) = l + count <= bottom ? cell(l + count, c) : U' ';
        }
    }
}

void VtScreen::scroll_down(int top, int bottom, int count) {
    count = std::min(count, bottom - top + 1);
    // Runs from the bottom up for the same reason: lines move down, so the lower ones must be
    // copied first.
    for (int l = bottom; l >= top; --l) {
        for (int c = 0; c < columns_; ++c) {
            cell(l, c) = l - count >= top ? cell(l - count, c) : U' ';
        }
    }
}

// The range excludes to and is clipped to the columns, but line is not checked, so callers must
// pass one on the screen. The cursor and a pending wrap are left alone.
void VtScreen::erase(int line, int from, int to) {
    for (int c = std::max(from, 0); c < std::min(to, columns_); ++c) {
        cell(line, c) = U' ';
    }
}

}  // namespace talvorn::bench
