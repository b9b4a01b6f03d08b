// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "results/standings.hpp"

namespace talvorn::results {

enum class Format { Text, Csv, Html };

// What heads every output and every printed sheet.
struct PageHeading {
    std::string title;
    std::string date{};
    std::string venue{};
    std::string distance{};
    // A live page (--watch without --final): "HH:MM:SS" of the writing, and
    // the seconds after which the page reloads itself.
    std::optional<std::string> provisional_at{};
    int refresh_seconds = 0;
};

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
// The counted places of a team's members separated by single spaces, a
// pusher's in brackets: "1 4 6 9 (11)".
std::string scorers_text(const TeamRow& row);
// The members with their counted places: "Ann Reid 1, Bo Ross 4, (Cy Lee 11)".
std::string members_text(const TeamRow& row);
// The points, or "incomplete (2 of 4)".
std::string points_text(const TeamRow& row);
// The place a runner counted for a team, a pusher's in brackets; empty when none.
std::string team_place_text(const IndividualRow& row);
// "date, venue, distance", as far as they are given.
std::string details_text(const PageHeading& heading);
// "Provisional - updated HH:MM:SS", or empty for final results.
std::string provisional_text(const PageHeading& heading);

// The heading, the amendments applied, the individual table, a team table
// for each category that has teams, those not placed and the warnings, in
// aligned columns.
std::string render_text(const Standings& standings, const PageHeading& heading);

// RFC 4180, UTF-8, LF line ends; a header row of the column names. Runners
// not placed follow the placed ones, with their status; an amended row says
// so in its note.
std::string render_individual_csv(const Standings& standings);
std::string render_teams_csv(const Standings& standings);

// One self-contained page: no script, no external file; readable on a phone
// and printable, one category to a sheet. Every text from the inputs is escaped.
std::string render_html(const Standings& standings, const PageHeading& heading);

}  // namespace talvorn::results
