// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvorn::platform {

// Small text helpers the screen, the print module and the printer share.

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// `count` spaces (none for a count below 1).
inline std::string spaces(int count) {
    return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ' ');
}

// At least one character, and every one a digit 0 to 9.
inline bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!is_digit(c)) {
            return false;
        }
    }
    return true;
}

inline bool is_blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace talvorn::platform
