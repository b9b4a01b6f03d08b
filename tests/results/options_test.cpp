// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/options.hpp"

#include <gtest/gtest.h>

#include <map>

namespace talvorn::results {
namespace {

// Drives parse_options the way main would and checks which alternative of the variant comes back.
// The parse helper puts a program name before the given words and builds a null-terminated argv
// that points into its own copy of them, so the pointers hold for the length of the call. Tests
// then read the Options fields or require a UsageError with some message.
std::variant<Options, UsageError> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "talvorn-results");
    std::vector<char*> argv;
    // The loop needs a reference: a pointer into a copied string would dangle after each round.
    // The program name goes in first, because a later insertion could move the strings.
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    // The closing null is not counted in argc, which is taken from words.
    argv.push_back(nullptr);
    return parse_options(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLine, ReadsEveryOption) {
    // The upper-case extension still selects HTML, and the results file is the one word that
    // belongs to no option.
    auto parsed = parse({"--entries", "e.csv", "-o", "out/race.HTML", "--title", "Cupar 5",
                         "--teams", "6", "--rescore", "--pushers", "3", "--watch", "RACE.TXT"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.entries, "e.csv");
    EXPECT_EQ(options.output, "out/race.HTML");
    EXPECT_EQ(options.format, Format::Html);
    EXPECT_EQ(options.title, "Cupar 5");
    EXPECT_EQ(options.rules.size, 6);
    EXPECT_TRUE(options.rules.rescore);
    EXPECT_EQ(options.rules.pushers, 3);
    EXPECT_TRUE(options.teams_asked);
    EXPECT_TRUE(options.watch);
    EXPECT_EQ(options.results, "RACE.TXT");
}

TEST(CommandLine, Defaults) {
    // A long option also takes its value after an equals sign.
    auto parsed = parse({"--entries=e.csv"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.format, Format::Text);
    EXPECT_EQ(options.output, "");
    EXPECT_EQ(options.results, "");  // TVCTL.DAT names it
    EXPECT_EQ(options.rules.size, 4);
    EXPECT_FALSE(options.rules.rescore);
    EXPECT_EQ(options.rules.pushers, 2);
    EXPECT_FALSE(options.teams_asked);
    EXPECT_FALSE(options.watch);
}

TEST(CommandLine, FormatFromTheOutputNameUnlessToldOtherwise) {
    // An explicit format beats the extension, so r.txt with html gives HTML. It also makes a name
    // without an extension acceptable, which is a usage error when the format has to come from the
    // name.
    const std::pair<std::vector<std::string>, Format> cases[] = {
        {{"-o", "r.txt"}, Format::Text},
        {{"-o", "r.csv"}, Format::Csv},
        {{"-o", "r.html"}, Format::Html},
        {{"-o", "r.htm"}, Format::Html},
        {{"-o", "r.txt", "--format", "html"}, Format::Html},
        {{"-o", "page", "--format", "CSV"}, Format::Csv},
        {{"--format", "html"}, Format::Html},
    };
    for (const auto& [words, format] : cases) {
        std::vector<std::string> line = {"--entries", "e.csv"};
        line.insert(line.end(), words.begin(), words.end());
        auto parsed = parse(line);
        // Every case has at least two words, so words[1] exists for the failure text.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << words[1];
        EXPECT_EQ(std::get<Options>(parsed).format, format) << words[1];
    }
    // The suffix goes before the extension, which keeps its case.
    EXPECT_EQ(teams_csv_path("out/race.csv"), "out/race-teams.csv");
    EXPECT_EQ(teams_csv_path("race.CSV"), "race-teams.CSV");
}

TEST(CommandLine, OptionsInAnyOrderAndTwoDashesEndThem) {
    const std::vector<std::string> cases[] = {
        {"RACE.TXT", "--entries", "e.csv", "-o", "r.csv"},
        {"--entries", "e.csv", "RACE.TXT", "--teams", "3", "-o", "r.csv"},
        {"-o", "r.csv", "RACE.TXT", "--entries=e.csv"},
    };
    for (const auto& words : cases) {
        auto parsed = parse(words);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed))
            << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<Options>(parsed).results, "RACE.TXT");
        EXPECT_EQ(std::get<Options>(parsed).entries, "e.csv");
    }
    // After "--" a name that starts with a dash is the results file.
    auto dashed = parse({"--entries", "e.csv", "--", "--race.txt"});
    ASSERT_TRUE(std::holds_alternative<Options>(dashed));
    EXPECT_EQ(std::get<Options>(dashed).results, "--race.txt");
}

TEST(CommandLine, TeamSizesPerCategory) {
    struct Case {
        const char* text;
        bool ok;
        int size;
        std::map<std::string, int> sizes;
        bool others_score;
    };
    const Case cases[] = {
        {"4", true, 4, {}, true},
        {"SM=5,SW=4,U20M=4", true, 4, {{"SM", 5}, {"SW", 4}, {"U20M", 4}}, false},
        {"3,U20M=2", true, 3, {{"U20M", 2}}, true},
        {"Masters Men 40=3", true, 4, {{"Masters Men 40", 3}}, false},
        {"SM=0", false, 0, {}, false},
        {"SM=", false, 0, {}, false},
        {"=4", false, 0, {}, false},
        {"SM=4,SM=5", false, 0, {}, false},
        {"4,", false, 0, {}, false},
        {"", false, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TeamRules rules;
        EXPECT_EQ(parse_team_sizes(c.text, rules), c.ok);
        if (c.ok) {
            EXPECT_EQ(rules.size, c.size);
            EXPECT_EQ(rules.sizes, c.sizes);
            EXPECT_EQ(rules.others_score, c.others_score);
        }
    }
}

TEST(CommandLine, RaceDayOptions) {
    auto parsed = parse({"--entries", "e.csv", "--amend", "a.csv", "--date", "1 March 2026",
                         "--venue", "Cupar", "--distance", "8 km", "--tie-break", "next-runner",
                         "--b-teams", "--final", "--bom", "-o", "r.csv"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.amend, "a.csv");
    EXPECT_EQ(options.date, "1 March 2026");
    EXPECT_EQ(options.venue, "Cupar");
    EXPECT_EQ(options.distance, "8 km");
    EXPECT_EQ(options.rules.tie_break, TieBreak::NextRunner);
    EXPECT_TRUE(options.rules.b_teams);
    EXPECT_TRUE(options.final_results);
    EXPECT_TRUE(options.bom);
    for (const auto& words :
         std::vector<std::vector<std::string>>{{"--entries", "e.csv", "--tie-break", "coin"},
                                               {"--entries", "e.csv", "--teams", "SM=5,SW"},
                                               {"--entries", "e.csv", "--amend", ""}}) {
        EXPECT_TRUE(std::holds_alternative<UsageError>(parse(words))) << words[2];
    }
}

TEST(CommandLine, UsageErrors) {
    // Each case breaks one rule and keeps the rest, so the error has one cause. The value -1 comes
    // with --rescore, for instance, since --pushers without it is an error whatever its number.
    // Asking for teams in CSV without an output name fails because the second file takes its name
    // from the first.
    const std::vector<std::string> cases[] = {
        {},                                           // no --entries
        {"--entries"},                                // no value
        {"--entries", "e.csv", "--bogus"},            // unknown long option
        {"--entries", "e.csv", "-x"},                 // unknown short option
        {"--entries", "e.csv", "a.txt", "b.txt"},     // two results files
        {"--entries", "e.csv", "-o", "results.pdf"},  // unknown extension
        {"--entries", "e.csv", "-o", "results"},      // no extension
        {"--entries", "e.csv", "--format", "pdf"},
        {"--entries", "e.csv", "--teams", "0"},
        {"--entries", "e.csv", "--teams", "four"},
        {"--entries", "e.csv", "--teams", "100"},
        {"--entries", "e.csv", "--rescore", "--pushers", "-1"},
        {"--entries", "e.csv", "--pushers", "1"},                   // pushers without --rescore
        {"--entries", "e.csv", "--teams", "4", "--format", "csv"},  // teams CSV needs a name
        {"--entries", "e.csv", "--watch=yes"},
        {"--entries", "e.csv", ""},
    };
    for (const auto& words : cases) {
        std::string line;
        for (const auto& word : words) {
            line += word + " ";
        }
        auto parsed = parse(words);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << line;
        EXPECT_FALSE(std::get<UsageError>(parsed).message.empty()) << line;
    }
}

TEST(CommandLine, HelpNamesEveryOption) {
    auto parsed = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_TRUE(std::get<Options>(parsed).help);
    const std::string help = usage_text();
    for (const char* option :
         {"--entries", "--amend", "-o, --output", "--format", "--title", "--date", "--venue",
          "--distance", "--teams", "--rescore", "--pushers", "--tie-break", "--b-teams", "--bom",
          "--watch", "--final", "-h, --help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace talvorn::results
