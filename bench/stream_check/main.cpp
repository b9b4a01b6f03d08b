// SPDX-License-Identifier: GPL-3.0-or-later
// How well the stream check finds the slips of an operator at the finish.
// Two models of a finish: cross-country (fields of 150 to 400 with packs and
// sprints, a hand that falls behind, a lag that drifts, 0 to 3 slips and
// corrections on the spot, now and then a race ended with Restart) and road
// (gaps from real road and trail logs, one steady lag, one slip or none).
// Every race is written as a journal through the program's own journal
// writer and read back as `talvorn2 --check` reads it. Three judges see each
// race: today's check (as it was before it modelled the hand), the program's
// check, and the oracle (the same check told the true service time and lag).
//
// Prints one "name value" line per figure; --table FILE writes the targets
// table; --misses prints, for the program's check (or the judge --misses-by
// names: today, check, oracle), each single-slip race whose slip is not named
// sure, each sound race with a sure finding and each lone double SPACE
// given more than one finding; --worse prints each race
// that judge's --repair leaves with fewer right pairs than it had;
// --dump prints every race's findings by every judge, so that two builds can
// be shown to agree; --baseline prints how far the check's baseline of the
// lag is from the simulated operator's, on the oracle's line-up; --trace N
// prints race N's line-ups by the check and the oracle, entry by entry.
//
//   talvorn_stream_check_bench --logs DIR [--races N] [--doubles N] [--seed S]
//                              [--model cross-country|road] [--table FILE]
//                              [--misses | --misses-by JUDGE] [--worse] [--dump]
//                              [--baseline] [--trace N]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "stream_check/baseline_error.hpp"
#include "stream_check/bench_races.hpp"
#include "stream_check/judges.hpp"
#include "stream_check/report.hpp"
#include "stream_check/tally.hpp"
#include "support/race_log.hpp"

namespace {

using namespace talvorn::bench;

struct Options {
    std::filesystem::path logs_dir;
    int races = 3000;
    int doubles = 50;
    unsigned seed = 20270103;
    std::string only_model;
    std::string table;
    bool misses = false;
    bool worse = false;
    Judge misses_by = Judge::Check;
    bool dump = false;
    bool baseline = false;
    int trace = -1;
};

void show_race(const char* model, int number, const BenchRace& race, Judge judge,
               const Verdict& v) {
    std::printf("race %s %d: %d finishers, %zu slips", model, number, race.finishers,
                race.slips.size());
    for (const ExpectedSlip& slip : race.slips) {
        std::printf(" %s@%d", slip.label.c_str(), slip.place);
    }
    for (const std::string& correction : race.corrections) {
        std::printf(", %s", correction.c_str());
    }
    std::printf("%s; %s:%s\n", race.ended_with_restart ? " (ended with Restart)" : "",
                judge_name(judge),
                v.refused            ? " refused"
                : v.findings.empty() ? " no finding"
                                     : "");
    for (const std::string& line : v.lines) {
        std::printf("  %s\n", line.c_str());  // the program's words say sure or uncertain
    }
}

bool made_worse(const BenchRace& race, const Verdict& v) {
    return !v.refused && right_pairs(race.true_lines, v.repaired) <
                             right_pairs(race.true_lines, recorded_lines(race.recorded));
}

bool missed(const BenchRace& race, const Verdict& v) {
    if (race.slips.empty()) {
        for (const Named& f : v.findings) {
            if (f.sure) {
                return true;
            }
        }
        return false;
    }
    if (race.slips.size() != 1) {
        return false;
    }
    for (const Named& f : v.findings) {
        if (f.sure && names(f, race.slips[0], true)) {
            return false;
        }
    }
    return true;
}

ModelFigures run_model(Model model, const Options& o,
                       const std::vector<std::vector<talvorn::testing::LoggedFinish>>& logs) {
    ModelFigures figures;
    figures.model = model;
    BaselineError baseline_error;
    RaceMaker maker;
    maker.model = model;
    maker.road_logs = logs;
    std::mt19937 random(o.seed + (model == Model::Road ? 1 : 0));
    int number = 0;
    while (number < o.races) {
        for (const BenchRace& race : next_run(maker, random)) {
            if (number == o.races) {
                break;  // a run of two races at the very end: its second is not counted
            }
            figures.not_written_back += race.streams && !race.written_back ? 1 : 0;
            if (o.baseline && model == Model::CrossCountry) {
                baseline_error.add(race);
            }
            if (number == o.trace) {
                trace_race(stdout, race);
            }
            if (model == Model::CrossCountry) {
                figures.baseline_lags_s.insert(figures.baseline_lags_s.end(),
                                               race.known.baseline_lag_s.begin(),
                                               race.known.baseline_lag_s.end());
            }
            for (const Judge judge : kJudges) {
                const Verdict v = judge_race(judge, race);
                figures.tallies[judge].add(race, v);
                const bool shown = judge == o.misses_by && ((o.misses && missed(race, v)) ||
                                                            (o.worse && made_worse(race, v)));
                if (o.dump || shown) {
                    show_race(model_name(model), number, race, judge, v);
                }
            }
            ++number;
        }
    }
    if (o.baseline && model == Model::CrossCountry) {
        baseline_error.print(stdout, "stream_check_xc_check_");
    }
    figures.gap_share_within_1s = maker.gap_share_within_1s_sum / std::max(1, maker.fields);
    if (model == Model::CrossCountry) {
        RaceMaker doubles;
        doubles.finishers = 400;
        doubles.only_double_space = true;
        for (int k = 0; k < o.doubles;) {
            for (const BenchRace& race : next_run(doubles, random)) {
                for (const Judge judge : kJudges) {
                    const Verdict v = judge_race(judge, race);
                    DoubleSpaceFigures& d = figures.doubles[judge];
                    int sure = 0;
                    for (const Named& f : v.findings) {
                        sure += f.sure ? 1 : 0;
                    }
                    ++d.races;
                    d.findings_sum += static_cast<double>(v.findings.size());
                    d.findings_max = std::max(d.findings_max, static_cast<int>(v.findings.size()));
                    d.sure_sum += sure;
                    d.sure_max = std::max(d.sure_max, sure);
                    if (o.misses && judge == o.misses_by && v.findings.size() > 1) {
                        show_race("double-space", k, race, judge, v);
                    }
                }
                ++k;
            }
        }
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--logs" && more) {
            o.logs_dir = argv[++i];
        } else if (arg == "--races" && more) {
            o.races = std::atoi(argv[++i]);
        } else if (arg == "--doubles" && more) {
            o.doubles = std::atoi(argv[++i]);
        } else if (arg == "--seed" && more) {
            o.seed = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (arg == "--model" && more) {
            o.only_model = argv[++i];
        } else if (arg == "--table" && more) {
            o.table = argv[++i];
        } else if (arg == "--misses") {
            o.misses = true;
        } else if (arg == "--misses-by" && more) {
            o.misses = true;
            const std::string_view name = argv[++i];
            o.misses_by = name == "today"    ? Judge::Today
                          : name == "oracle" ? Judge::Oracle
                                             : Judge::Check;
        } else if (arg == "--worse") {
            o.worse = true;
        } else if (arg == "--dump") {
            o.dump = true;
        } else if (arg == "--baseline") {
            o.baseline = true;
        } else if (arg == "--trace" && more) {
            o.trace = std::atoi(argv[++i]);
        } else {
            std::fprintf(
                stderr,
                "usage: %s --logs DIR [--races N] [--doubles N] [--seed S] "
                "[--model cross-country|road] [--table FILE] [--misses | --misses-by JUDGE] "
                "[--worse] [--dump] [--baseline] [--trace N]\n",
                argv[0]);
            return 2;
        }
    }
    std::vector<std::vector<talvorn::testing::LoggedFinish>> logs;
    for (const char* name : {"giffordtown-2025.tsv", "cupar-5-2026.tsv", "strath-blebo-2025.tsv"}) {
        logs.push_back(talvorn::testing::read_race_log(o.logs_dir / name));
    }
    std::FILE* table = nullptr;
    if (!o.table.empty() && (table = std::fopen(o.table.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], o.table.c_str());
        return 1;
    }
    for (const Model model : {Model::CrossCountry, Model::Road}) {
        if (!o.only_model.empty() && o.only_model != model_name(model)) {
            continue;
        }
        const ModelFigures figures = run_model(model, o, logs);
        const std::string prefix =
            std::string("stream_check_") + (model == Model::CrossCountry ? "xc" : "road") + "_";
        std::printf("%sgaps_within_1s_percent %.2f\n", prefix.c_str(),
                    100.0 * figures.gap_share_within_1s);
        std::printf("%snot_written_back %d\n", prefix.c_str(), figures.not_written_back);
        for (const auto& [judge, tally] : figures.tallies) {
            tally.print(stdout, prefix + judge_name(judge) + "_");
        }
        for (const auto& [judge, d] : figures.doubles) {
            std::printf("%s%s_double_space_findings_mean %.3f\n", prefix.c_str(), judge_name(judge),
                        d.findings_sum / std::max(1, d.races));
            std::printf("%s%s_double_space_findings_max %d\n", prefix.c_str(), judge_name(judge),
                        d.findings_max);
            std::printf("%s%s_double_space_sure_mean %.3f\n", prefix.c_str(), judge_name(judge),
                        d.sure_sum / std::max(1, d.races));
            std::printf("%s%s_double_space_sure_max %d\n", prefix.c_str(), judge_name(judge),
                        d.sure_max);
        }
        if (table != nullptr) {
            print_table(table, figures);
        }
    }
    if (table != nullptr && std::fclose(table) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], o.table.c_str());
        return 1;
    }
    return 0;
}
