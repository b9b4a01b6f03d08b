// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "results/standings.hpp"

namespace talvorn::results {

enum class Format { Text, Csv, Html };

// The texts of the cells, alike in every format.

// "m:ss.t" below an hour, "h:mm:ss.t" from an hour on.
std::string race_time(int tenths);
// The race time, or empty when the line has none.
std::string race_time(const std::optional<int>& tenths);
// The number, or empty when there is none (a place or points not given).
std::string number_text(const std::optional<int>& value);
// The bib as a plain number; empty for a line with no bib.
std::string bib_text(int bib);
// The heading over a category's team table: "Teams", or "Teams: " and the category.
std::string team_heading(const std::string& category);
// The scorers' places separated by single spaces.
std::string scorers_text(const std::vector<int>& scorers);

// The individual table, then a team table for each category that has teams,
// in aligned columns with a heading line each.
std::string render_text(const Standings& standings);

// RFC 4180, UTF-8 without a byte order mark, LF line ends; a header row of
// the column names.
std::string render_individual_csv(const Standings& standings);
std::string render_teams_csv(const Standings& standings);

// One self-contained page: no script, no external file; readable on a phone
// and printable. Every text from the inputs is escaped.
std::string render_html(const Standings& standings, std::string_view title);

}  // namespace talvorn::results
