// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvorn::results {

// One CSV record with the line of the text on which it starts.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

struct CsvError {
    int line = 0;
    std::string message;
};

// The separator of a list as its first line that is not blank shows it: the
// one of comma, semicolon and tab found most often outside quotes there (a
// spreadsheet in many European locales exports with semicolons); a comma when
// the line has none of them.
char detect_separator(std::string_view text);

// Splits RFC 4180 text (UTF-8, a byte order mark allowed, CR LF or LF line
// ends) into records through libcsv in strict mode, fields separated by
// `separator`: quoted fields may hold separators, quotes written twice and
// line ends; a stray quote or an unclosed quoted field is an error, in plain
// words, on the line where it is found. Blank lines hold no record; blanks
// around an unquoted field are dropped. Reading stops after `most_records`
// records, so a list far too long is not read whole to be refused.
std::variant<std::vector<CsvRecord>, CsvError> read_csv(std::string_view text, char separator = ',',
                                                        std::size_t most_records = SIZE_MAX);

}  // namespace talvorn::results
