// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminal_sequences.hpp"

#include <algorithm>

namespace talvorn::screen {

// Builds the bytes for mouse, title and crash restore as plain strings and writes none of them.
// The form chosen by title_form goes to title_sequence, which answers an unsettable one with no
// bytes.
std::string_view mouse_reporting(bool on) {
    return on ? kMouseReportingOn : kMouseReportingOff;
}

std::string grow_request(int lines, int columns, bool xterm_like) {
    constexpr int kLines = 25;
    constexpr int kColumns = 80;
    if (!xterm_like || lines <= 0 || columns <= 0 || (lines >= kLines && columns >= kColumns)) {
        return {};
    }
    return "\x1b[8;" + std::to_string(std::max(lines, kLines)) + ";" +
           std::to_string(std::max(columns, kColumns)) + "t";
}

TitleForm title_form(std::string_view tsl, std::string_view fsl, bool xterm_like) {
    // An empty fsl is accepted, since settable looks at the start alone.
    if (!tsl.empty()) {
        return TitleForm{std::string(tsl), std::string(fsl)};
    }
    if (xterm_like) {
        return TitleForm{"\x1b]0;", "\a"};
    }
    return {};
}

std::string title_sequence(const TitleForm& form, std::string_view title) {
    if (title.empty() || !form.settable()) {
        return {};
    }
    std::string bytes = form.start;
    for (const char c : title) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fail the 0x20
        // test, dropping accented letters.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            bytes.push_back(c);
        }
    }
    bytes += form.end;
    return bytes;
}

std::string restore_sequence(const RestoreCapabilities& capabilities, bool mouse_available,
                             bool title_pushed) {
    std::string bytes(kBracketedPasteOff);
    if (mouse_available) {
        bytes += kMouseReportingOff;
    }
    bytes += capabilities.sgr0;
    bytes += capabilities.cnorm;
    bytes += capabilities.rmkx;
    if (title_pushed) {
        bytes += kPopTitle;
    }
    bytes += capabilities.rmcup;
    return bytes;
}

}  // namespace talvorn::screen
