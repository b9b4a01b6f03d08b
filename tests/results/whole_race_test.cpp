// SPDX-License-Identifier: GPL-3.0-or-later
// A whole race: the Cupar 5 finishes (tests/fixtures/races/cupar-5-2026.tsv)
// as the timer saves them, and an entry list made for them, against outputs
// reviewed by hand and checked against a second, independent scoring.
#include <gtest/gtest.h>

#include <sstream>

#include "results/results_desk.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::results {
namespace {

using testing::read_bytes;
using testing::source_dir;
using testing::TempDir;

// Runs the results desk in-process on one fixture race and compares what it produces byte for byte
// with stored expected files. Each test hands its own options to run, which adds the entry list
// and the timer file, parses the words and collects status, output and errors. The text report is
// read from the captured output stream, while CSV and HTML go through -o into a temporary
// directory.
const std::filesystem::path kRace = source_dir() / "tests/fixtures/results/cupar-5-2026";

struct DeskRun {
    int status = -1;
    std::string out;
    std::string err;
};

DeskRun run(std::vector<std::string> words, const char* entries = "entries.csv") {
    words.insert(words.begin(), {"talvorn-results", "--entries", (kRace / entries).string()});
    words.push_back((kRace / "CUPAR5.TXT").string());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    auto parsed = parse_options(static_cast<int>(words.size()), argv.data());
    EXPECT_TRUE(std::holds_alternative<Options>(parsed));
    platform::PosixFileSystem fs;
    std::ostringstream out;
    std::ostringstream err;
    DeskServices services{fs, [] { return platform::DriveA{}; }, out, err};
    DeskRun result;
    result.status = run_results_desk(std::get<Options>(parsed), services);
    result.out = out.str();
    result.err = err.str();
    return result;
}

TEST(WholeRace, TextLeagueRule) {
    const DeskRun result = run({});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, read_bytes(kRace / "expected.txt"));
}

TEST(WholeRace, CsvChampionshipRuleWithItsTeamsFile) {
    TempDir dir;
    const DeskRun result =
        run({"--rescore", "--teams", "6", "-o", (dir.path() / "race.csv").string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_bytes(dir.path() / "race.csv"), read_bytes(kRace / "expected.csv"));
    // The teams file is not named in the options: with -o race.csv it is expected beside it as
    // race-teams.csv.
    EXPECT_EQ(read_bytes(dir.path() / "race-teams.csv"), read_bytes(kRace / "expected-teams.csv"));
}

TEST(WholeRace, HtmlPage) {
    TempDir dir;
    const DeskRun result =
        run({"--title", "Cupar 5 2026", "-o", (dir.path() / "race.html").string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_bytes(dir.path() / "race.html"), read_bytes(kRace / "expected.html"));
}

// Race day: the entry list as a spreadsheet in a European locale exports it
// (Windows-1252, semicolons, "Race Number", "First Name" and "Surname", "Age
// Group", "Team", clubs written several ways, "Unattached", "U/A" and "-",
// empty rows at the end) and an amendments file (a disqualified winner, a
// DNF, a DNS, a place the timer had under a bib not entered).
const std::vector<std::string> kRaceDay = {"--amend",    (kRace / "amendments.csv").string(),
                                           "--title",    "Cupar 5 2026",
                                           "--date",     "1 March 2026",
                                           "--venue",    "Cupar",
                                           "--distance", "8 km"};

std::vector<std::string> race_day(std::vector<std::string> more) {
    more.insert(more.begin(), kRaceDay.begin(), kRaceDay.end());
    return more;
}

void expect_the_list_read_as_exported(const std::string& err) {
    const std::string list = (kRace / "entries-1252.csv").string();
    EXPECT_EQ(err, "talvorn-results: warning: " + list +
                       ": not UTF-8: read as Windows-1252\n"
                       "talvorn-results: warning: " +
                       list +
                       ": columns: bib from \"Race Number\", club from \"Team\", category from "
                       "\"Age Group\", name from \"First Name\" + \"Surname\"\n"
                       "talvorn-results: warning: " +
                       list +
                       ": club \"Fife AC\" is also written \"fife ac\": counted as one club\n");
}

TEST(WholeRaceDay, Text) {
    const DeskRun result = run(race_day({}), "entries-1252.csv");
    EXPECT_EQ(result.status, 0);
    expect_the_list_read_as_exported(result.err);
    EXPECT_EQ(result.out, read_bytes(kRace / "expected-amended.txt"));
    // The exported list says what the UTF-8 one says.
    EXPECT_EQ(run(race_day({})).out, result.out);
}

TEST(WholeRaceDay, CsvChampionshipRule) {
    TempDir dir;
    const DeskRun result =
        run(race_day({"--rescore", "--teams", "6", "-o", (dir.path() / "race.csv").string()}),
            "entries-1252.csv");
    EXPECT_EQ(result.status, 0);
    expect_the_list_read_as_exported(result.err);
    EXPECT_EQ(read_bytes(dir.path() / "race.csv"), read_bytes(kRace / "expected-amended.csv"));
    EXPECT_EQ(read_bytes(dir.path() / "race-teams.csv"),
              read_bytes(kRace / "expected-amended-teams.csv"));
}

TEST(WholeRaceDay, HtmlPage) {
    TempDir dir;
    const DeskRun result =
        run(race_day({"-o", (dir.path() / "race.html").string()}), "entries-1252.csv");
    EXPECT_EQ(result.status, 0);
    expect_the_list_read_as_exported(result.err);
    EXPECT_EQ(read_bytes(dir.path() / "race.html"), read_bytes(kRace / "expected-amended.html"));
}

}  // namespace
}  // namespace talvorn::results
