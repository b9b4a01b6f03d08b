// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/formats.hpp"

#include <cstdio>

namespace talvorn::results {

// Turns result values into the text of table cells, with an empty string where a value or bib is
// missing. Times are counted in tenths of a second, and hours appear only from one hour up.
std::string race_time(int tenths) {
    // 37254 tenths split into 4 tenths, 3725 % 60 = 5 seconds, 62 % 60 = 2 minutes and 1 hour:
    // "1:02:05.4".
    const int tenth = tenths % 10;
    const int seconds = tenths / 10 % 60;
    const int minutes = tenths / 600 % 60;
    const int hours = tenths / 36000;
    char text[24];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d.%d", hours, minutes, seconds, tenth);
    } else {
        // 754 tenths give "1:15.4"; without hours the minutes are not padded.
        std::snprintf(text, sizeof text, "%d:%02d.%d", minutes, seconds, tenth);
    }
    return text;
}

std::string race_time(const std::optional<int>& tenths) {
    return tenths ? race_time(*tenths) : std::string();
}

std::string number_text(const std::optional<int>& value) {
    // A value of 0 is shown as "0"; only an absent one leaves the cell empty.
    return value ? std::to_string(*value) : std::string();
}

std::string bib_text(int bib) {
    return bib == kNoBib ? std::string() : std::to_string(bib);
}

std::string team_heading(const std::string& category) {
    return category.empty() ? "Teams" : "Teams: " + category;
}

std::string scorers_text(const std::vector<int>& scorers) {
    std::string text;
    for (int place : scorers) {
        // The blank goes before each place but the first, so 1, 4 and 9 give "1 4 9" with none at
        // the end.
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(place);
    }
    return text;
}

}  // namespace talvorn::results
