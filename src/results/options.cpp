// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <filesystem>

#include "crew/crew_address.hpp"
#include "platform/text_helpers.hpp"

namespace talvorn::results {

namespace {

enum LongOnly {
    kEntries = 256,
    kFormat,
    kTitle,
    kTeams,
    kRescore,
    kPushers,
    kWatch,
    kMerge,
    kPrimary,
    kMerged,
    kCrew,
    kRace,
    kAmend,
    kDate,
    kVenue,
    kDistance,
    kTieBreak,
    kBTeams,
    kFinal,
    kBom,
};

constexpr option kOptions[] = {
    {"entries", required_argument, nullptr, kEntries},
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, kFormat},
    {"title", required_argument, nullptr, kTitle},
    {"teams", required_argument, nullptr, kTeams},
    {"rescore", no_argument, nullptr, kRescore},
    {"pushers", required_argument, nullptr, kPushers},
    {"watch", no_argument, nullptr, kWatch},
    {"merge", no_argument, nullptr, kMerge},
    {"primary", required_argument, nullptr, kPrimary},
    {"merged", required_argument, nullptr, kMerged},
    {"crew", required_argument, nullptr, kCrew},
    {"race", required_argument, nullptr, kRace},
    {"amend", required_argument, nullptr, kAmend},
    {"date", required_argument, nullptr, kDate},
    {"venue", required_argument, nullptr, kVenue},
    {"distance", required_argument, nullptr, kDistance},
    {"tie-break", required_argument, nullptr, kTieBreak},
    {"b-teams", no_argument, nullptr, kBTeams},
    {"final", no_argument, nullptr, kFinal},
    {"bom", no_argument, nullptr, kBom},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

using platform::lower_ascii;

// Matches without regard to ASCII case, so "HTML" and "html" choose the same format.
std::optional<Format> format_named(const std::string& name) {
    const std::string lower = lower_ascii(name);
    if (lower == "text") {
        return Format::Text;
    }
    if (lower == "csv") {
        return Format::Csv;
    }
    if (lower == "html") {
        return Format::Html;
    }
    return std::nullopt;
}

// Both bounds are inclusive. Text that is not accepted as a number and a number out of range give
// the same nullopt, so the caller's message states the whole range.
std::optional<int> small_number(const char* text, int lowest, int highest) {
    const std::optional<int> value = platform::small_decimal(text, 3);
    if (!value || *value < lowest || *value > highest) {
        return std::nullopt;
    }
    return value;
}

// The format an output's extension names: .txt, .csv, .html (or .htm).
std::optional<Format> format_of_name(const std::string& output) {
    // Only the part from the last dot counts, so "race.v2.CSV" is taken as CSV. A name such as
    // ".csv" has no extension for std::filesystem and yields no format.
    const std::string extension = lower_ascii(std::filesystem::path(output).extension().string());
    if (extension == ".txt") {
        return Format::Text;
    }
    if (extension == ".csv") {
        return Format::Csv;
    }
    if (extension == ".html" || extension == ".htm") {
        return Format::Html;
    }
    return std::nullopt;
}

// The output's format: --format, else the output's name, else text.
std::variant<Format, UsageError> output_format(const Options& options,
                                               const std::optional<Format>& format) {
    if (format) {
        return *format;
    }
    if (options.output.empty()) {
        return Format::Text;
    }
    if (auto named = format_of_name(options.output)) {
        return *named;
    }
    return UsageError{"cannot tell the format from the name \"" + options.output +
                      "\": name it .txt, .csv or .html, or give --format"};
}

// --merge: every operand a station journal; --crew: no operand; --entries
// only for standings.
std::variant<Options, UsageError> merge_options(Options options, int argc, char* const argv[],
                                                const std::optional<Format>& format) {
    for (int k = optind; k < argc; ++k) {
        options.stations.emplace_back(argv[k]);
    }
    if (!options.crew.empty()) {
        if (!options.stations.empty()) {
            return UsageError{"--crew reads the stations from the crew's server: no files"};
        }
    } else if (options.stations.empty()) {
        return UsageError{"--merge needs the station journals: NAME=ROLE:FILE ..."};
    } else if (options.watch) {
        return UsageError{"--watch does not go with --merge of journal files"};
    } else if (options.race) {
        return UsageError{"--race goes with --crew"};
    }
    if (options.entries.empty() && (!options.output.empty() || options.teams_asked)) {
        return UsageError{"-o and the team options need --entries ENTRIES.csv"};
    }
    auto chosen = output_format(options, format);
    if (auto* error = std::get_if<UsageError>(&chosen)) {
        return *error;
    }
    options.format = std::get<Format>(chosen);
    return options;
}

}  // namespace

bool parse_team_sizes(const std::string& text, TeamRules& rules) {
    TeamRules parsed = rules;
    parsed.sizes.clear();
    parsed.others_score = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        const auto end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        const auto equals = item.rfind('=');
        const std::string size_text = equals == std::string::npos ? item : item.substr(equals + 1);
        const auto size = small_number(size_text.c_str(), 1, 99);
        if (!size) {
            return false;
        }
        if (equals == std::string::npos) {
            parsed.size = *size;
            parsed.others_score = true;
        } else {
            const std::string category = item.substr(0, equals);
            if (category.empty() || !parsed.sizes.emplace(category, *size).second) {
                return false;
            }
        }
        at = end + 1;
    }
    rules = parsed;
    return true;
}

std::string usage_text() {
    return "Usage: talvorn-results --entries ENTRIES.csv [options] [RESULTS-FILE]\n"
           "       talvorn-results --merge [--primary NAME] [options] [NAME=ROLE:]FILE...\n"
           "       talvorn-results --crew redis://HOST[:PORT]/CREW [--race K] [--watch] [options]\n"
           "Turns the timer's results file and an entry list into individual and team\n"
           "results. Without RESULTS-FILE, the one the \"I1\" record of TVCTL.DAT names,\n"
           "else the only results file of the current directory (TALVORN.TXT by default).\n"
           "Options may come in any order; \"--\" ends them.\n"
           "\n"
           "Options:\n"
           "  --entries FILE    the entry list: CSV (comma, semicolon or tab; UTF-8 or\n"
           "                    Windows-1252) with a bib and a name column, and\n"
           "                    optionally club and category (required)\n"
           "  --amend FILE      amendments: bib,DQ,reason  bib,DNF  bib,DNS  place,bib\n"
           "  -o, --output FILE write to FILE instead of standard output; its extension\n"
           "                    (.txt, .csv, .html) names the format; a CSV output also\n"
           "                    gets NAME-teams.csv when teams are scored\n"
           "  --format FORMAT   text, csv or html, whatever the output's name says\n"
           "  --title TEXT      the heading (default: the race name the timer saved)\n"
           "  --date TEXT, --venue TEXT, --distance TEXT\n"
           "                    the race details under the heading\n"
           "  --teams N|CAT=N,...  runners who score for a team (default 4); per\n"
           "                    category, others then score no teams unless a bare N is\n"
           "                    in the list too\n"
           "  --rescore         championship rule: places counted again among the\n"
           "                    runners of complete teams\n"
           "  --pushers M       with --rescore, runners after the N scorers who take\n"
           "                    places without scoring (default 2)\n"
           "  --tie-break RULE  last-scorer (default) or next-runner\n"
           "  --b-teams         a club's next N runners after its A team form its B team\n"
           "  --bom             start CSV files with a byte order mark (for spreadsheets)\n"
           "  --watch           write the output again each time the results file, the\n"
           "                    entry list or the amendments change, until SIGINT or\n"
           "                    SIGTERM (with --crew: as the stations send lines); the\n"
           "                    page says it is provisional and reloads itself\n"
           "  --final           with --watch: the results are final\n"
           "  --merge           merge a crew's station journals, given as operands\n"
           "                    NAME=ROLE:FILE (ROLE full, times or bibs) or FILE (named\n"
           "                    by the file, its role read from it), into one results\n"
           "                    file and a list of conflicts; --entries is then optional\n"
           "  --primary NAME    with --merge, the timer whose times stand (default: the\n"
           "                    first full or times station to start its clock)\n"
           "  --merged FILE     with --merge, the merged results file (default: the\n"
           "                    primary's file save name); its conflicts go to\n"
           "                    NAME-conflicts.txt beside it\n"
           "  --crew redis://HOST[:PORT]/CREW\n"
           "                    merge a crew's stations as their streams in the crew's\n"
           "                    Redis server hold them (a copy is kept in crew-CREW/);\n"
           "                    lists the races seen; the password comes from\n"
           "                    TALVORN_CREW_PASSWORD or TALVORN_CREW_PASSWORD_FILE\n"
           "  --race K          with --crew, race K of the list (default: the latest);\n"
           "                    with --watch, merged again as its stations send lines\n"
           "  -h, --help        show this help and exit\n"
           "\n"
           "Exit status: 0 done, 1 bad input (nothing written), 2 usage error.\n";
}

// Appends with += because the / operator would add a directory separator: "out/race.csv" becomes
// "out/race", then "out/race-teams", then "out/race-teams.csv". The results desk uses this same
// function for its check against the inputs and for writing, so both see the same name.
std::string teams_csv_path(const std::string& output) {
    const std::filesystem::path path(output);
    std::filesystem::path teams = path.parent_path() / path.stem();
    teams += "-teams";
    teams += path.extension();
    return teams.string();
}

std::variant<Options, UsageError> parse_options(int argc, char* const argv[]) {
    Options options;
    std::optional<Format> format;
    bool pushers_given = false;
    optind = 0;  // getopt starts afresh on each command line
    opterr = 0;  // its messages are ours to write
    for (;;) {
        const int option = getopt_long(argc, argv, ":o:h", kOptions, nullptr);
        if (option == -1) {
            break;
        }
        switch (option) {
            case kEntries:
                options.entries = optarg;
                break;
            case 'o':
                options.output = optarg;
                break;
            case kFormat:
                format = format_named(optarg);
                if (!format) {
                    return UsageError{"--format must be text, csv or html, not \"" +
                                      std::string(optarg) + "\""};
                }
                break;
            case kTitle:
                options.title = optarg;
                break;
            case kTeams:
                if (!parse_team_sizes(optarg, options.rules)) {
                    return UsageError{
                        "--teams takes a number from 1 to 99, or CATEGORY=N,... "
                        "(\"SM=5,SW=4\")"};
                }
                options.teams_asked = true;
                break;
            case kTieBreak: {
                const std::string rule = lower_ascii(optarg);
                if (rule == "last-scorer") {
                    options.rules.tie_break = TieBreak::LastScorer;
                } else if (rule == "next-runner") {
                    options.rules.tie_break = TieBreak::NextRunner;
                } else {
                    return UsageError{"--tie-break must be last-scorer or next-runner, not \"" +
                                      std::string(optarg) + "\""};
                }
                options.teams_asked = true;
                break;
            }
            case kBTeams:
                options.rules.b_teams = true;
                options.teams_asked = true;
                break;
            case kAmend:
                options.amend = optarg;
                if (options.amend.empty()) {
                    return UsageError{"the amendments file's name is empty"};
                }
                break;
            case kDate:
                options.date = optarg;
                break;
            case kVenue:
                options.venue = optarg;
                break;
            case kDistance:
                options.distance = optarg;
                break;
            case kFinal:
                options.final_results = true;
                break;
            case kBom:
                options.bom = true;
                break;
            case kRescore:
                options.rules.rescore = true;
                options.teams_asked = true;
                break;
            case kPushers: {
                const auto pushers = small_number(optarg, 0, 99);
                if (!pushers) {
                    return UsageError{"--pushers takes a number from 0 to 99"};
                }
                options.rules.pushers = *pushers;
                pushers_given = true;
                options.teams_asked = true;
                break;
            }
            case kWatch:
                options.watch = true;
                break;
            case kMerge:
                options.merge = true;
                break;
            case kPrimary:
                options.primary = optarg;
                break;
            case kCrew:
                options.crew = optarg;
                if (!crew::parse_crew_address(options.crew).address) {
                    return UsageError{crew::parse_crew_address(options.crew).error};
                }
                break;
            case kRace: {
                const auto race = small_number(optarg, 1, 999);
                if (!race) {
                    return UsageError{"--race takes a race number from 1 to 999"};
                }
                options.race = *race;
                break;
            }
            case kMerged:
                options.merged = optarg;
                if (options.merged.empty()) {
                    return UsageError{"--merged needs a file name"};
                }
                break;
            case 'h':
                options.help = true;
                return options;
            case ':':
                return UsageError{std::string(argv[optind - 1]) + " needs a value"};
            default:
                if (optopt != 0) {
                    return UsageError{std::string("unknown option -") + static_cast<char>(optopt)};
                }
                return UsageError{"unknown option " + std::string(argv[optind - 1])};
        }
    }
    if (options.merge && !options.crew.empty()) {
        return UsageError{"--merge reads journal files and --crew a crew's server: give one"};
    }
    if (options.merge || !options.crew.empty()) {
        return merge_options(std::move(options), argc, argv, format);
    }
    if (options.primary || !options.merged.empty() || options.race) {
        return UsageError{"--primary, --merged and --race go with --merge or --crew"};
    }
    if (optind < argc - 1) {
        return UsageError{"only one results file may be given"};
    }
    if (optind == argc - 1) {
        options.results = argv[optind];
        if (options.results.empty()) {
            return UsageError{"the results file's name is empty"};
        }
    }
    if (options.entries.empty()) {
        return UsageError{"--entries ENTRIES.csv is required"};
    }
    if (pushers_given && !options.rules.rescore) {
        return UsageError{"--pushers needs --rescore"};
    }
    if (!format && !options.output.empty()) {
        format = format_of_name(options.output);
        if (!format) {
            return UsageError{"cannot tell the format from the name \"" + options.output +
                              "\": name it .txt, .csv or .html, or give --format"};
        }
    }
    options.format = format.value_or(Format::Text);
    if (options.format == Format::Csv && options.teams_asked && options.output.empty()) {
        return UsageError{"team results in CSV go to NAME-teams.csv: give -o NAME.csv"};
    }
    return options;
}

}  // namespace talvorn::results
