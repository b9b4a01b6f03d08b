// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace talvorn::popups {

// The 100-character message passed to the pop-ups: two lines of 50, plain
// text, blank padded. The pop-ups blank it before they return.
struct MessageRecord {
    static constexpr std::size_t kLineLength = 50;
    std::array<char, kLineLength> line1{};
    std::array<char, kLineLength> line2{};

    MessageRecord() { clear(); }
    MessageRecord(std::string_view first, std::string_view second = {}) { set(first, second); }

    void clear() {
        line1.fill(' ');
        line2.fill(' ');
    }
    void set(std::string_view first, std::string_view second = {}) {
        clear();
        std::copy_n(first.begin(), std::min(first.size(), kLineLength), line1.begin());
        std::copy_n(second.begin(), std::min(second.size(), kLineLength), line2.begin());
    }
    std::string first_line() const { return std::string(line1.begin(), line1.end()); }
    std::string second_line() const { return std::string(line2.begin(), line2.end()); }
    bool is_blank() const {
        auto blank = [](char c) { return c == ' '; };
        return std::all_of(line1.begin(), line1.end(), blank) &&
               std::all_of(line2.begin(), line2.end(), blank);
    }
};

}  // namespace talvorn::popups
