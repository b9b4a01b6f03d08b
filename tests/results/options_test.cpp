// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/options.hpp"

#include <gtest/gtest.h>

namespace talvorn::results {
namespace {

std::variant<Options, UsageError> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "talvorn-results");
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return parse_options(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLine, ReadsEveryOption) {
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
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << words[1];
        EXPECT_EQ(std::get<Options>(parsed).format, format) << words[1];
    }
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

TEST(CommandLine, UsageErrors) {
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
    for (const char* option : {"--entries", "-o, --output", "--format", "--title", "--teams",
                               "--rescore", "--pushers", "--watch", "-h, --help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace talvorn::results
