// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace talvorn::timer {

// The fixed-width forms in which times, places and bibs are shown, saved and
// printed. Each returns exactly its width; a value too wide keeps its low digits.

// 4 characters, right-aligned, leading zeros blank: 27 -> "  27", 0 -> "   0".
std::string bib_form(int bib);

// 4 digits with leading zeros, as the results file holds bibs: 27 -> "0027".
std::string bib_digits(int bib);

// 3 characters, right-aligned, leading zeros blank: 7 -> "  7".
std::string place_form(int place);

// 2 digits with a leading zero: 7 -> "07".
std::string minutes_form(int minutes);

// 2 characters, right-aligned, leading zero blank, as the report prints minutes: 5 -> " 5".
std::string minutes_blank_form(int minutes);

// Seconds-tenths (0 to 599) as 2 digits with a leading zero, ".", the tenths digit:
// 73 -> "07.3".
std::string seconds_form(int seconds_tenths);

}  // namespace talvorn::timer
