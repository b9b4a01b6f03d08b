// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "results/input_error.hpp"

namespace talvorn::results {

inline constexpr int kNoBib = 0;
inline constexpr int kUnknownRunner = 9999;
inline constexpr int kLowestBib = 1;
inline constexpr int kHighestBib = 9998;

// The timer saves at most 999 places; a file of ten times as many is no
// results file of it, and is refused before it is read.
inline constexpr int kMostPlaces = 9999;
inline constexpr std::uint64_t kMostResultsBytes = std::uint64_t{kMostPlaces} * 18;

// One line of the timer's results file; its place is its line number.
struct Finish {
    int bib = kNoBib;           // 0 no bib, 9999 unknown runner
    std::optional<int> tenths;  // race time in tenths of a second; none for "00 00.0"
};

// One 16-character line, "0027     12 04.5": bib as 4 digits, 5 blanks,
// minutes as 2 digits, a blank, seconds and tenths as "SS.T". This reader is
// written here rather than shared with the timer, which writes the line: the
// results desk depends on nothing of the timer. nullopt when the line is not
// in that form.
std::optional<Finish> parse_finish_line(std::string_view line);

// Every line of a results file (CR LF or LF; the last line may lack its end),
// or the first line that is not in the 16-character form. `file` names the
// file in the error.
std::variant<std::vector<Finish>, InputError> parse_results_file(std::string_view text,
                                                                 std::string_view file);

}  // namespace talvorn::results
