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

DeskRun run(std::vector<std::string> words) {
    words.insert(words.begin(), {"talvorn-results", "--entries", (kRace / "entries.csv").string()});
    words.push_back((kRace / "CUPAR5.TXT").string());
    std::vector<char*> argv;
    for (auto& word : words) {
        // These pointers refer to the strings inside words, so words must not grow or change after
        // this loop.
        argv.push_back(word.data());
    }
    // The closing null follows the C convention for argv and is not counted, since argc comes from
    // words.size().
    argv.push_back(nullptr);
    auto parsed = parse_options(static_cast<int>(words.size()), argv.data());
    EXPECT_TRUE(std::holds_alternative<Options>(parsed));
    platform::PosixFileSystem fs;
    std::ostringstream out;
    std::ostringstream err;
    DeskServices services{fs, [] { return platform::DriveA{}; }, out, err};
    DeskRun result;
    // EXPECT_TRUE above does not stop the function, so after a failed parse std::get throws and
    // the test ends here.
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

}  // namespace
}  // namespace talvorn::results
