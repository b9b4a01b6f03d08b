// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/formats.hpp"

#include <vector>

namespace talvorn::results {

namespace {

// Lays out the computed standings as plain-text tables, one for the individuals and then one for
// each category that has teams. render_text first turns every row into strings and hands them to
// append_table with a matching list of columns. append_table then goes over the rows twice, once
// to find each column's widest cell and once to write the padded lines. Because the widths are
// measured per call, each table gets its own.
struct Column {
    std::string heading;
    bool right = false;  // numbers are right-aligned
};

// Width as the eye sees it: UTF-8 continuation bytes take no column.
std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (unsigned char c : text) {
        // The two bytes of "é", C3 A9, count once: A9 masked with C0 gives 80 and is skipped, so
        // the width is 1 where size() says 2.
        if ((c & 0xC0) != 0x80) {
            ++width;
        }
    }
    return width;
}

void append_table(std::string& out, const std::vector<Column>& columns,
                  const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        widths[c] = display_width(columns[c].heading);
    }
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // Cells are read by column number without a check, so every row needs at least as many
            // cells as there are columns.
            widths[c] = std::max(widths[c], display_width(row[c]));
        }
    }
    auto append_row = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) {
                line += "  ";
            }
            // Never below zero, since widths[c] is the largest width among the heading and all the
            // rows. Under the heading "place", 5 wide, a place of 12 gets 3 blanks in front.
            const std::size_t pad = widths[c] - display_width(cells[c]);
            if (columns[c].right) {
                line.append(pad, ' ').append(cells[c]);
            } else {
                line.append(cells[c]).append(pad, ' ');
            }
        }
        // Takes off the padding of a left-aligned last column. For a line of blanks only, npos + 1
        // wraps to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out.append(line).append("\n");
    };
    std::vector<std::string> headings;
    for (const auto& column : columns) {
        headings.push_back(column.heading);
    }
    append_row(headings);
    for (const auto& row : rows) {
        append_row(row);
    }
}

void append_lines(std::string& out, const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return;
    }
    out.append("\n").append(heading).append("\n");
    for (const auto& line : lines) {
        out.append(line).append("\n");
    }
}

}  // namespace

std::string render_text(const Standings& standings, const PageHeading& heading) {
    std::string out;
    out.reserve(standings.individuals.size() * 80 + 256);
    for (const std::string& line :
         {heading.title, details_text(heading), provisional_text(heading)}) {
        if (!line.empty()) {
            out.append(line).append("\n");
        }
    }
    append_lines(out, "Amendments applied", standings.amendments);
    if (!out.empty()) {
        out += "\n";
    }
    std::vector<Column> individual = {{"place", true},     {"bib", true},
                                      {"name", false},     {"club", false},
                                      {"category", false}, {"category_place", true},
                                      {"time", true}};
    if (standings.rescored) {
        individual.push_back({"team_place", true});
    }
    std::vector<std::vector<std::string>> rows;
    rows.reserve(standings.individuals.size());
    for (const auto& row : standings.individuals) {
        rows.push_back({std::to_string(row.place), bib_text(row.bib), row.name, row.club,
                        row.category, number_text(row.category_place), race_time(row.tenths)});
        if (standings.rescored) {
            rows.back().push_back(team_place_text(row));
        }
    }
    append_table(out, individual, rows);
    const std::vector<Column> team = {
        {"place", true}, {"team", false}, {"points", true}, {"runners", false}};
    for (std::size_t c = 0; c < standings.teams.size(); ++c) {
        if (standings.teams[c].empty()) {
            continue;
        }
        out.append("\n").append(team_heading(standings.categories[c])).append("\n");
        std::vector<std::vector<std::string>> team_rows;
        for (const auto& row : standings.teams[c]) {
            team_rows.push_back(
                {number_text(row.place), row.team, points_text(row), members_text(row)});
        }
        append_table(out, team, team_rows);
    }
    if (!standings.non_finishers.empty()) {
        out += "\nNot placed\n";
        const std::vector<Column> columns = {{"bib", true},     {"name", false},
                                             {"club", false},   {"category", false},
                                             {"status", false}, {"reason", false}};
        std::vector<std::vector<std::string>> non_rows;
        for (const auto& runner : standings.non_finishers) {
            non_rows.push_back({std::to_string(runner.bib), runner.name, runner.club,
                                runner.category, std::string(non_finish_text(runner.status)),
                                runner.reason});
        }
        append_table(out, columns, non_rows);
    }
    append_lines(out, "Warnings", standings.warnings);
    return out;
}

}  // namespace talvorn::results
