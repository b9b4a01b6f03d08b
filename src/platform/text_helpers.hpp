// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talvorn::platform {

// Small text helpers the screen, the print module and the printer share.

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The value of 1 to `most_digits` decimal digits (nothing else); none otherwise.
inline std::optional<int> small_decimal(std::string_view digits, std::size_t most_digits) {
    if (digits.empty() || digits.size() > most_digits) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits) {
        if (!is_digit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// A text repeated `count` times (none for a count below 1): repeat_text("─", 3)
// is "───", whatever the text's length in bytes.
inline std::string repeat_text(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// `count` spaces (none for a count below 1).
inline std::string spaces(int count) {
    return repeat_text(" ", count);
}

// ASCII letters in lower case; every other byte as it was.
inline std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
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
