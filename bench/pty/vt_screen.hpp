// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvorn::bench {

// Just enough of an xterm to follow what the timer draws: UTF-8 text, cursor
// addressing and movement, erasing, inserting and deleting characters and
// lines, repeating, scroll regions and autowrap. Colours, modes, titles and
// other strings are read and ignored. The harness reads the screen back as text.
class VtScreen {
  public:
    VtScreen(int lines, int columns);

    void feed(std::string_view bytes);

    // UTF-8 text of `length` cells from a 1-based line and column.
    std::string text(int line, int column, int length) const;
    std::string line_text(int line) const { return text(line, 1, columns_); }
    bool contains(std::string_view utf8) const;
    std::string dump() const;

  private:
    enum class State : std::uint8_t { Ground, Escape, Charset, Csi, String, StringEscape };

    char32_t& cell(int line, int column) {
        return cells_[static_cast<std::size_t>(line * columns_ + column)];
    }
    char32_t cell(int line, int column) const {
        return cells_[static_cast<std::size_t>(line * columns_ + column)];
    }
    void byte(unsigned char b);
    void control(unsigned char b);
    void escape(unsigned char b);
    void csi(unsigned char final);
    void print(char32_t c);
    void line_feed();
    void reverse_index();
    void scroll_up(int top, int bottom, int count);
    void scroll_down(int top, int bottom, int count);
    void erase(int line, int from, int to);  // columns from..to-1
    int param(std::size_t index, int fallback) const;
    void move_to(int line, int column);

    int lines_;
    int columns_;
    std::vector<char32_t> cells_;
    int line_ = 0;
    int column_ = 0;
    bool wrap_pending_ = false;
    int saved_line_ = 0;
    int saved_column_ = 0;
    int top_ = 0;
    int bottom_;
    char32_t last_printed_ = U' ';

    State state_ = State::Ground;
    std::vector<int> params_;
    bool param_started_ = false;
    bool private_ = false;
    bool intermediate_ = false;

    char32_t utf8_value_ = 0;
    int utf8_remaining_ = 0;
};

}  // namespace talvorn::bench
