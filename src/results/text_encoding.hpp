// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "results/input_error.hpp"

namespace talvorn::results {

// A text file as the desk reads it: UTF-8 without its byte order mark.
struct DecodedText {
    std::string text;
    bool was_windows_1252 = false;  // converted: the caller tells the organiser
};

// Valid UTF-8 (with or without a byte order mark) is taken as it is; other
// text in which every byte is defined in Windows-1252 (a spreadsheet's export)
// is converted from it; anything else is refused naming the first line that
// fits neither. `file` names the file in the error.
std::variant<DecodedText, InputError> decode_text(std::string_view bytes, std::string_view file);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view text);

}  // namespace talvorn::results
