// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/formats.hpp"

namespace talvorn::results {

namespace {

// Narrow screens wrap long names inside their cells rather than scroll
// sideways; print repeats each table's heading row on every page.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:0 auto;padding:8px;max-width:60em;color:#000;"
    "background:#fff}"
    "h1{font-size:1.4em;margin:.2em 0 .5em}"
    "h2{font-size:1.1em;margin:1.2em 0 .3em}"
    "table{border-collapse:collapse;width:100%;font-size:.9em}"
    "th,td{padding:.15em .35em;text-align:left;vertical-align:top;overflow-wrap:anywhere;"
    "border-bottom:1px solid #ccc}"
    "th{background:#eee}"
    ".warnings{border:1px solid #c00;padding:.3em .3em .3em 1.5em}"
    ".n{text-align:right;white-space:nowrap}"
    "@media (max-width:480px){body{padding:4px}table{font-size:.75em}"
    "th,td{padding:.1em .2em}}"
    "@media print{body{max-width:none;padding:0}thead{display:table-header-group}"
    "tr{break-inside:avoid}th{background:none}}";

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

struct Cell {
    std::string_view text;
    bool number = false;
};

void append_row(std::string& out, const char* tag, std::initializer_list<Cell> cells) {
    out += "<tr>";
    for (const Cell& cell : cells) {
        out.append("<").append(tag).append(cell.number ? " class=\"n\">" : ">");
        append_escaped(out, cell.text);
        out.append("</").append(tag).append(">");
    }
    out += "</tr>\n";
}

}  // namespace

std::string render_html(const Standings& standings, std::string_view title) {
    std::string out;
    out.reserve(standings.individuals.size() * 200 + 2048);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    append_escaped(out, title);
    out.append("</title>\n<style>").append(kStyle).append("</style>\n</head>\n<body>\n<h1>");
    append_escaped(out, title);
    out += "</h1>\n";
    if (!standings.warnings.empty()) {
        out += "<ul class=\"warnings\">\n";
        for (const auto& warning : standings.warnings) {
            out += "<li>";
            append_escaped(out, warning);
            out += "</li>\n";
        }
        out += "</ul>\n";
    }
    out += "<h2>Individual results</h2>\n<table>\n<thead>\n";
    append_row(out, "th",
               {{"Place", true},
                {"Bib", true},
                {"Name"},
                {"Club"},
                {"Category"},
                {"Cat. place", true},
                {"Time", true}});
    out += "</thead>\n<tbody>\n";
    for (const auto& row : standings.individuals) {
        const std::string place = std::to_string(row.place);
        const std::string bib = bib_text(row.bib);
        const std::string category_place = number_text(row.category_place);
        const std::string time = race_time(row.tenths);
        append_row(out, "td",
                   {{place, true},
                    {bib, true},
                    {row.name},
                    {row.club},
                    {row.category},
                    {category_place, true},
                    {time, true}});
    }
    out += "</tbody>\n</table>\n";
    for (std::size_t c = 0; c < standings.teams.size(); ++c) {
        if (standings.teams[c].empty()) {
            continue;
        }
        const std::string& category = standings.categories[c];
        out += "<h2>";
        append_escaped(out, team_heading(category));
        out += "</h2>\n<table>\n<thead>\n";
        append_row(out, "th", {{"Place", true}, {"Club"}, {"Points", true}, {"Scorers"}});
        out += "</thead>\n<tbody>\n";
        for (const auto& row : standings.teams[c]) {
            const std::string place = number_text(row.place);
            const std::string points = number_text(row.points);
            const std::string scorers = scorers_text(row.scorers);
            append_row(out, "td", {{place, true}, {row.club}, {points, true}, {scorers}});
        }
        out += "</tbody>\n</table>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace talvorn::results
