// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/formats.hpp"

namespace talvorn::results {

namespace {

// A field is quoted only when it must be: it holds a comma, a quote or a line end.
void append_field(std::string& out, std::string_view field) {
    // Plain fields are copied unchanged, which covers empty ones: they leave nothing between their
    // commas.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        // A quote inside the field is written twice, so that a reader does not take it for the
        // closing one: 5" becomes "5""" with its outer quotes.
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// The views may point at temporaries made in the call, such as the result of `std::to_string`.
// They live until the call ends, and the fields are copied into `out` before that.
void append_record(std::string& out, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_field(out, field);
    }
    out += '\n';
}

}  // namespace

std::string render_individual_csv(const Standings& standings) {
    std::string out;
    out.reserve(standings.individuals.size() * 64 + 64);
    append_record(out, {"place", "bib", "name", "club", "category", "category_place", "time",
                        "team_place", "status", "note"});
    for (const auto& row : standings.individuals) {
        append_record(out, {std::to_string(row.place), bib_text(row.bib), row.name, row.club,
                            row.category, number_text(row.category_place), race_time(row.tenths),
                            team_place_text(row), "", row.note});
    }
    for (const auto& runner : standings.non_finishers) {
        append_record(
            out, {"", std::to_string(runner.bib), runner.name, runner.club, runner.category, "", "",
                  "", non_finish_text(runner.status), runner.reason});
    }
    return out;
}

std::string render_teams_csv(const Standings& standings) {
    std::string out;
    append_record(out, {"category", "place", "team", "club", "points", "scorers", "runners"});
    for (const auto& category : standings.teams) {
        for (const auto& row : category) {
            append_record(out, {row.category, number_text(row.place), row.team, row.club,
                                points_text(row), scorers_text(row), members_text(row)});
        }
    }
    return out;
}

}  // namespace talvorn::results
