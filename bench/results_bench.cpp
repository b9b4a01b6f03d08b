// SPDX-License-Identifier: GPL-3.0-or-later
// The results desk on a big race: 9,998 entries (every bib from 1 to 9998,
// with clubs and categories), a results file of 2,000 lines and 200
// amendments, from reading the files to the output replaced on disk, in each
// format.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "platform/atomic_file_writer.hpp"
#include "platform/file_system.hpp"
#include "results/results_desk.hpp"
#include "results_amendments.hpp"

namespace talvorn::bench {
namespace {

// Times whole runs of the results desk, one benchmark for each output format. The entries and the
// race are generated by formula, so each run of the benchmark works on the same bytes.
// BM_ResultsDesk writes both to a scratch directory before the timed loop, and each iteration then
// reads them again and replaces the same output file. The first run that returns non-zero stops
// the loop, with the desk's own error text as the reason.
std::string big_entries() {
    const char* const clubs[] = {"Fife AC",
                                 "Cupar Hill Runners",
                                 "Anster Haddies",
                                 "Dundee Road Runners, Tay",
                                 "Falkland Trail Runners",
                                 ""};
    const char* const categories[] = {"Senior Men", "Senior Women", "Masters Men 40",
                                      "Masters Women 40", "Juniors"};
    std::string text = "bib,name,club,category\n";
    for (int bib = 1; bib <= 9998; ++bib) {
        text += std::to_string(bib) + ",\"Runner \"\"No. " + std::to_string(bib) + "\"\" Smith\",";
        // Clubs repeat every 6 bibs and categories every 5, so all 30 pairings occur, the empty
        // club included. Bib 3 gives 3,"Runner ""No. 3"" Smith","Dundee Road Runners, Tay",Masters
        // Women 40: the club is quoted because of its comma, and the name has doubled quotes.
        const std::string club = clubs[bib % 6];
        text += club.find(',') != std::string::npos ? "\"" + club + "\"" : club;
        text += std::string(",") + categories[bib % 5] + "\n";
    }
    return text;
}

// 2,000 finishes of spread bibs, an unknown runner and a line without a bib among them.
std::string big_race() {
    std::string text;
    for (int line = 1; line <= 2000; ++line) {
        const int bib = line % 400 == 0 ? 9999 : line % 777 == 0 ? 0 : (line * 7919) % 9998 + 1;
        const int tenths = 9000 + line * 9;
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%04d     %02d %02d.%d\r\n", bib, tenths / 600 % 100,
                      tenths / 10 % 60, tenths % 10);
        text += buffer;
    }
    return text;
}

void BM_ResultsDesk(benchmark::State& state, const char* output) {
    ScratchDirectory directory;
    platform::PosixFileSystem fs;
    const auto entries = directory.path() / "entries.csv";
    const auto race = directory.path() / "RACE.TXT";
    platform::replace_file(fs, entries, big_entries());
    platform::replace_file(fs, race, big_race());
    const auto amend = directory.path() / "amend.csv";
    platform::replace_file(fs, amend, talvorn::bench::bench_amendments());
    results::Options options;
    options.entries = entries.string();
    options.results = race.string();
    options.amend = amend.string();
    options.output = (directory.path() / output).string();
    const std::string name(output);
    options.format = name.ends_with(".csv")    ? results::Format::Csv
                     : name.ends_with(".html") ? results::Format::Html
                                               : results::Format::Text;
    options.teams_asked = true;
    std::ostringstream out;
    std::ostringstream err;
    results::DeskServices services{fs, [] { return platform::DriveA{}; }, out, err};
    for (auto _ : state) {
        if (results::run_results_desk(options, services) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_ResultsDesk, Text, "results.txt")
    ->Apply([](benchmark::internal::Benchmark* b) { single_shot_distribution(b, 50); });
BENCHMARK_CAPTURE(BM_ResultsDesk, Csv, "results.csv")->Apply([](benchmark::internal::Benchmark* b) {
    single_shot_distribution(b, 50);
});
BENCHMARK_CAPTURE(BM_ResultsDesk, Html, "results.html")
    ->Apply([](benchmark::internal::Benchmark* b) { single_shot_distribution(b, 50); });

}  // namespace
}  // namespace talvorn::bench
