// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/formats.hpp"

namespace talvorn::results {

namespace {

// Words are never broken inside: on a phone names wrap between their words
// and codes such as "U20M" stay whole. Print gives each category a sheet of
// its own, repeats a table's heading row on every page and keeps a heading
// with what follows it.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:0 auto;padding:8px;max-width:60em;color:#000;"
    "background:#fff}"
    "h1{font-size:1.4em;margin:.2em 0 .2em}"
    "h2{font-size:1.15em;margin:1em 0 .3em}"
    "h3{font-size:1em;margin:1em 0 .3em}"
    "header p{margin:.1em 0}"
    ".provisional{font-weight:bold;color:#a00}"
    "table{border-collapse:collapse;width:100%;font-size:.9em}"
    "th,td{padding:.15em .35em;text-align:left;vertical-align:top;border-bottom:1px solid #ccc;"
    "overflow-wrap:normal;word-break:normal;hyphens:manual}"
    "th{background:#eee}"
    ".n{text-align:right;white-space:nowrap}"
    ".warnings{border:1px solid #c00;padding:.3em .3em .3em 1.5em}"
    "@media (max-width:480px){body{padding:4px}table{font-size:.72em}"
    "th,td{padding:.1em .15em}.b{display:none}}"
    "@media print{body{max-width:none;padding:0}.sheet{break-before:page}"
    ".sheet:first-of-type{break-before:auto}h1,h2,h3,header{break-after:avoid}"
    "thead{display:table-header-group}tr{break-inside:avoid}th{background:none}}";

// Replaces the five characters that have a meaning in HTML text or quoted attributes and copies
// the others byte by byte, so UTF-8 sequences pass through unchanged. The text is read only once,
// so an ampersand written as part of a replacement is not escaped again: "A&B" becomes "A&amp;B".
void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

void append_element(std::string& out, const char* tag, std::string_view text,
                    const char* attributes = "") {
    out.append("<").append(tag).append(attributes).append(">");
    append_escaped(out, text);
    out.append("</").append(tag).append(">\n");
}

struct Cell {
    std::string_view text;
    const char* css = nullptr;  // "n" a number, "b" hidden on a phone
};

void append_row(std::string& out, const char* tag, std::initializer_list<Cell> cells) {
    out += "<tr>";
    for (const Cell& cell : cells) {
        out.append("<").append(tag);
        if (cell.css != nullptr) {
            out.append(" class=\"").append(cell.css).append("\"");
        }
        out += ">";
        append_escaped(out, cell.text);
        out.append("</").append(tag).append(">");
    }
    out += "</tr>\n";
}

void append_heading(std::string& out, const PageHeading& heading, const std::string& category) {
    out += "<section class=\"sheet\">\n<header>\n";
    append_element(out, "h1", heading.title);
    if (const std::string details = details_text(heading); !details.empty()) {
        append_element(out, "p", details, " class=\"details\"");
    }
    if (const std::string provisional = provisional_text(heading); !provisional.empty()) {
        append_element(out, "p", provisional, " class=\"provisional\"");
    }
    if (!category.empty()) {
        append_element(out, "h2", category, " class=\"category\"");
    }
    out += "</header>\n";
}

void append_list(std::string& out, const char* heading, const std::vector<std::string>& lines,
                 const char* css) {
    if (lines.empty()) {
        return;
    }
    if (heading != nullptr) {
        append_element(out, "h2", heading);
    }
    out.append("<ul class=\"").append(css).append("\">\n");
    for (const auto& line : lines) {
        append_element(out, "li", line);
    }
    out += "</ul>\n";
}

// The individual table: every place, or (for a category's sheet) the places
// of one category.
void append_individuals(std::string& out, const Standings& standings, const char* heading,
                        const std::string* category) {
    append_element(out, category == nullptr ? "h2" : "h3", heading);
    out += "<table>\n<thead>\n";
    const bool team = standings.rescored;
    if (team) {
        append_row(out, "th",
                   {{"Place", "n"},
                    {"Bib", "n b"},
                    {"Name"},
                    {"Club"},
                    {"Category"},
                    {"Cat. place", "n"},
                    {"Time", "n"},
                    {"Team", "n"}});
    } else {
        append_row(out, "th",
                   {{"Place", "n"},
                    {"Bib", "n b"},
                    {"Name"},
                    {"Club"},
                    {"Category"},
                    {"Cat. place", "n"},
                    {"Time", "n"}});
    }
    out += "</thead>\n<tbody>\n";
    for (const auto& row : standings.individuals) {
        if (category != nullptr && (row.category != *category || !row.category_place)) {
            continue;
        }
        const std::string place = std::to_string(row.place);
        const std::string bib = bib_text(row.bib);
        const std::string category_place = number_text(row.category_place);
        const std::string time = race_time(row.tenths);
        const std::string team_place = team_place_text(row);
        if (team) {
            append_row(out, "td",
                       {{place, "n"},
                        {bib, "n b"},
                        {row.name},
                        {row.club},
                        {row.category},
                        {category_place, "n"},
                        {time, "n"},
                        {team_place, "n"}});
        } else {
            append_row(out, "td",
                       {{place, "n"},
                        {bib, "n b"},
                        {row.name},
                        {row.club},
                        {row.category},
                        {category_place, "n"},
                        {time, "n"}});
        }
    }
    out += "</tbody>\n</table>\n";
}

void append_teams(std::string& out, const std::vector<TeamRow>& teams, const char* tag,
                  const std::string& heading) {
    if (teams.empty()) {
        return;
    }
    append_element(out, tag, heading);
    out += "<table>\n<thead>\n";
    append_row(out, "th", {{"Place", "n"}, {"Team"}, {"Points", "n"}, {"Runners"}});
    out += "</thead>\n<tbody>\n";
    for (const auto& row : teams) {
        const std::string place = number_text(row.place);
        const std::string points = points_text(row);
        const std::string members = members_text(row);
        append_row(out, "td",
                   {{place, "n"}, {row.team}, {points, row.points ? "n" : nullptr}, {members}});
    }
    out += "</tbody>\n</table>\n";
}

void append_non_finishers(std::string& out, const Standings& standings,
                          const PageHeading& heading) {
    if (standings.non_finishers.empty()) {
        return;
    }
    append_heading(out, heading, "");
    append_element(out, "h2", "Not placed");
    out += "<table>\n<thead>\n";
    append_row(out, "th", {{"Bib", "n"}, {"Name"}, {"Club"}, {"Category"}, {"Status"}});
    out += "</thead>\n<tbody>\n";
    for (const auto& runner : standings.non_finishers) {
        const std::string bib = std::to_string(runner.bib);
        std::string status(non_finish_text(runner.status));
        if (!runner.reason.empty()) {
            status += ": " + runner.reason;
        }
        append_row(out, "td",
                   {{bib, "n"}, {runner.name}, {runner.club}, {runner.category}, {status}});
    }
    out += "</tbody>\n</table>\n</section>\n";
}

}  // namespace

std::string render_html(const Standings& standings, const PageHeading& heading) {
    std::string out;
    out.reserve(standings.individuals.size() * 400 + 4096);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    if (heading.refresh_seconds > 0) {
        // A live page reloads itself; no script needed.
        out += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(heading.refresh_seconds) +
               "\">\n";
    }
    out += "<title>";
    append_escaped(out, heading.title);
    out.append("</title>\n<style>").append(kStyle).append("</style>\n</head>\n<body>\n");
    append_heading(out, heading, "");
    append_list(out, "Amendments applied", standings.amendments, "amendments");
    append_list(out, nullptr, standings.warnings, "warnings");
    append_individuals(out, standings, "Individual results", nullptr);
    // Without categories the teams follow the one table; with them each
    // category has its sheet: its runners, then its teams.
    std::vector<bool> on_first_sheet(standings.categories.size(), false);
    for (std::size_t c = 0; c < standings.categories.size(); ++c) {
        if (standings.categories[c].empty()) {
            on_first_sheet[c] = true;
            append_teams(out, standings.teams[c], "h2", team_heading(""));
        }
    }
    out += "</section>\n";
    for (std::size_t c = 0; c < standings.categories.size(); ++c) {
        const std::string& category = standings.categories[c];
        bool any = !standings.teams[c].empty();
        for (std::size_t r = 0; !any && r < standings.individuals.size(); ++r) {
            any = standings.individuals[r].category == category &&
                  standings.individuals[r].category_place.has_value();
        }
        if (on_first_sheet[c] || !any) {
            continue;
        }
        append_heading(out, heading, category);
        append_individuals(out, standings, "Individual results", &category);
        append_teams(out, standings.teams[c], "h3", "Teams");
        out += "</section>\n";
    }
    append_non_finishers(out, standings, heading);
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace talvorn::results
