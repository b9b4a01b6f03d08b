// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "results/formats.hpp"
#include "results/standings.hpp"

namespace talvorn::results {

struct Options {
    std::string entries;  // --entries
    std::string results;  // the operand; empty: look it up in TVCTL.DAT
    std::string output;   // -o; empty: standard output
    Format format = Format::Text;
    std::string amend;  // --amend: DQ, DNF, DNS and place corrections
    std::optional<std::string> title;
    std::string date;      // --date
    std::string venue;     // --venue
    std::string distance;  // --distance
    TeamRules rules;
    bool teams_asked = false;  // --teams, --rescore, --pushers, --tie-break or --b-teams given
    bool watch = false;
    bool final_results = false;  // --final: the live page stops saying "Provisional"
    bool bom = false;            // --bom: CSV starts with a byte order mark for spreadsheets
    bool help = false;
    // --merge: the operands are station journals, NAME=ROLE:FILE.
    bool merge = false;
    std::vector<std::string> stations;
    std::optional<std::string> primary;  // --primary NAME
    std::string merged;                  // --merged FILE; empty: the primary's file save name
    // --crew redis://HOST[:PORT]/CREW: the crew's streams instead of journal files.
    std::string crew;
    std::optional<int> race;  // --race K; none: the latest
};

// "4", "SM=5,SW=4,U20M=4" or "4,U20M=3" into the rules' team sizes; false
// when the text is not in that form (a size outside 1 to 99 included).
bool parse_team_sizes(const std::string& text, TeamRules& rules);

struct UsageError {
    std::string message;
};

// Reads the command line with getopt_long; any fault in it is a usage error.
std::variant<Options, UsageError> parse_options(int argc, char* const argv[]);

// The --help text: every option.
std::string usage_text();

// NAME.csv gives NAME-teams.csv.
std::string teams_csv_path(const std::string& output);

}  // namespace talvorn::results
