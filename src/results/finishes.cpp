// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/finishes.hpp"

#include <string>

#include "platform/text_helpers.hpp"

namespace talvorn::results {

namespace {

using platform::is_digit;

// Turns the text of a results file into a list of finishes, or into an error that names the first
// bad line. The file reader cuts the text at line feeds and hands each piece to the line parser,
// which checks length and separators before it reads any digits. A single line that fails ends the
// reading, so a partial list is not returned.
constexpr std::size_t kLineLength = 16;

// Does no bounds check of its own: the caller must have made sure that at + count lies within the
// line.
bool digits_at(std::string_view line, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(line[i])) {
            return false;
        }
        value = value * 10 + (line[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<Finish> parse_finish_line(std::string_view line) {
    if (line.size() != kLineLength || line.substr(4, 5) != "     " || line[11] != ' ' ||
        line[14] != '.') {
        return std::nullopt;
    }
    int bib = 0;
    int minutes = 0;
    int seconds = 0;
    int tenth = 0;
    if (!digits_at(line, 0, 4, bib) || !digits_at(line, 9, 2, minutes) ||
        !digits_at(line, 12, 2, seconds) || !digits_at(line, 15, 1, tenth) || seconds > 59) {
        return std::nullopt;
    }
    Finish finish;
    finish.bib = bib;
    // "12 04.5" gives (12 * 60 + 4) * 10 + 5 = 7245; a total of zero leaves the time unset.
    const int tenths = (minutes * 60 + seconds) * 10 + tenth;
    if (tenths != 0) {
        finish.tenths = tenths;
    }
    return finish;
}

std::variant<std::vector<Finish>, InputError> parse_results_file(std::string_view text,
                                                                 std::string_view file) {
    std::vector<Finish> finishes;
    finishes.reserve(text.size() / (kLineLength + 2) + 1);
    std::size_t at = 0;
    int line_number = 0;
    while (at < text.size()) {
        if (++line_number > kMostPlaces) {
            return InputError{std::string(file), line_number,
                              "more than " + std::to_string(kMostPlaces) +
                                  " places: is this the timer's results file?"};
        }
        auto end = text.find('\n', at);
        std::string_view line =
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        auto finish = parse_finish_line(line);
        if (!finish) {
            return InputError{std::string(file), line_number,
                              "not a results line (\"BBBB     MM SS.T\", 16 characters)"};
        }
        finishes.push_back(*finish);
    }
    return finishes;
}

}  // namespace talvorn::results
