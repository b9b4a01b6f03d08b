// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// Splits RFC 4180 text (UTF-8, a byte order mark allowed, CR LF or LF line
// ends) into records through libcsv in strict mode: quoted fields may hold
// commas, quotes written twice and line ends; a stray quote or an unclosed
// quoted field is an error on the line where it is found. Blank lines hold no
// record; blanks around an unquoted field are dropped.
std::variant<std::vector<CsvRecord>, CsvError> read_csv(std::string_view text);

}  // namespace talvorn::results
