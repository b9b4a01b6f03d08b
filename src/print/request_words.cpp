// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/request_words.hpp"

#include <optional>
#include <string_view>

#include "platform/printer/printer_routines.hpp"
#include "platform/text_helpers.hpp"

namespace talvorn::print {

namespace {

using platform::is_digit;

// "P01" to "P24": the size in points.
std::optional<std::uint32_t> point_size_of(const PrintRequest& request) {
    const auto& word = request.print_command;
    // Needs "P", two digits and then blanks up to the end of the word, so "P12" is a size but
    // "P12X" is left to the table.
    if (word[0] != 'P' || !is_digit(word[1]) || !is_digit(word[2])) {
        return std::nullopt;
    }
    for (std::size_t i = 3; i < word.size(); ++i) {
        if (word[i] != ' ') {
            return std::nullopt;
        }
    }
    // "P09" gives 0 * 10 + 9 = 9 and "P24" gives 2 * 10 + 4 = 24.
    const auto points = static_cast<std::uint32_t>((word[1] - '0') * 10 + (word[2] - '0'));
    // "P00" and "P25" fail here and have no entry in the table either.
    if (points < 1 || points > 24) {
        return std::nullopt;
    }
    return points;
}

// One row of the table below. `points` and `style` stay 0 for commands that do not use them. The
// number in a "C" word is not its point size: "C10" carries 12 and "C17" carries 7.
struct Word {
    std::string_view word;
    Command command;
    std::uint32_t points = 0;
    std::uint32_t style = 0;
};

// Every fixed command word; the point sizes are read apart.
constexpr Word kWords[] = {
    {"", Command::Line},
    {"OPEN", Command::Open},
    {"START", Command::Start},
    {"RESET", Command::Reset},
    {"HALT", Command::Halt},
    {"W", Command::Web},
    {"C10", Command::FontSize, 12},
    {"C12", Command::FontSize, 10},
    {"C15", Command::FontSize, 8},
    {"C17", Command::FontSize, 7},
    {"BOLD", Command::FontStyle, 0, platform::kFontBold},
    {"ITALIC", Command::FontStyle, 0, platform::kFontItalic},
    {"UNDER", Command::FontStyle, 0, platform::kFontUnderline},
    {"BOLD-REL", Command::FontStyle, 0, platform::kFontRegular},
    {"FONT", Command::Font},
    {"FONT-REL", Command::FontRelease},
    {"R6", Command::NoEffect},
    {"R8", Command::NoEffect},
    {"R12", Command::NoEffect},
    {"R36", Command::NoEffect},
};

// Reads the two digits whatever the command word is. When either is not a digit, the default
// applies: same page, no empty lines.
Advance read_advance(const PrintRequest& request) {
    const auto& digits = request.line_advance;
    if (!is_digit(digits[0]) || !is_digit(digits[1])) {
        return Advance{};
    }
    const int number = (digits[0] - '0') * 10 + (digits[1] - '0');
    if (number == 99) {
        return Advance{.new_page = true, .empty_lines = 0};
    }
    // "03" gives 3 - 1 = 2 empty lines. The test for more than 1 keeps "00" from giving -1; it
    // counts as none, like "01".
    return Advance{.new_page = false, .empty_lines = number > 1 ? number - 1 : 0};
}

}  // namespace

// Starts from `OtherWord`, which stays when neither the point sizes nor the table know the word.
// The sizes are tried first and return at once, with the advance already filled in.
RequestWords read_request(const PrintRequest& request) {
    RequestWords words{.command = Command::OtherWord, .advance = read_advance(request)};
    if (const auto points = point_size_of(request)) {
        words.command = Command::FontSize;
        words.points = *points;
        return words;
    }
    for (const Word& word : kWords) {
        if (request.command_is(word.word)) {
            words.command = word.command;
            words.points = word.points;
            words.style = word.style;
            break;
        }
    }
    return words;
}

// Under `MultiReport` neither word passes the first test. "HALT" still ends the job, because
// `Qel145wc::call` has set the end mode to `Halt` before a route asks.
bool ends_job(const RequestWords& words, EndMode end_mode) {
    const bool ending_word = words.command == Command::Reset || words.command == Command::Halt;
    return (ending_word && end_mode != EndMode::MultiReport) || end_mode == EndMode::Halt;
}

}  // namespace talvorn::print
