// SPDX-License-Identifier: GPL-3.0-or-later
// How well the stream check finds a slip: races of 30 to 400 finishers with
// gaps taken from real finish logs, operators with lags of 1 to 10 s, and
// exactly one slip at a random place, or none. Prints one "name value" line
// per figure; with --misses, one line per race where the first finding is
// not the slip planted; with --dump, every race's whole result (the lag, the
// spread, a digest of the line-up and every finding), so that two builds can
// be shown to give the same answers.
//
//   talvorn_stream_check_bench --logs DIR [--races N] [--seed S] [--misses] [--dump]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/race_log.hpp"
#include "support/slip_simulator.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_words.hpp"

namespace {

using talvorn::testing::PlantedSlip;
using talvorn::testing::Slip;
using talvorn::timer::SlipKind;

// Measures how often the stream check's first finding is the slip that was planted, and how long
// the check takes. For each race one random generator picks the length, the operator and the slip,
// if there is to be one; the race is simulated from the logged gaps and its streams are checked.
// The first finding is then compared with the one expected for that slip, while in a race without
// a slip any finding counts as a false alarm. Counters gathered over the loop become the
// percentages and times printed at the end. slip_name supplies the words for the miss lines and
// the figure names.
const char* slip_name(Slip slip) {
    switch (slip) {
        case Slip::MissedSpace:
            return "missed-space";
        case Slip::DoubleSpace:
            return "double-space";
        case Slip::MissedClick:
            return "missed-click";
        case Slip::DoubleClick:
            return "double-click";
    }
    return "";
}

// The line-up as a number: two builds that differ in it differ here.
std::uint64_t digest_of(const std::vector<talvorn::timer::AlignedStep>& steps) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const auto& step : steps) {
        for (const int v : {step.time, step.bib}) {
            // The value is folded in by xor and then multiplied, so the order of steps, and of
            // time and bib within a step, affects the result. Going through 32 bits first turns -1
            // into 4294967295 instead of filling the upper half with ones.
            h = (h ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))) * 1099511628211ULL;
        }
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path logs_dir;
    int races = 10000;
    unsigned seed = 20261218;
    bool misses = false;
    bool dump = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that needs a value but stands last fails this test and ends at the usage
        // message with status 2.
        if (arg == "--logs" && i + 1 < argc) {
            logs_dir = argv[++i];
        } else if (arg == "--races" && i + 1 < argc) {
            races = std::atoi(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (arg == "--misses") {
            misses = true;
        } else if (arg == "--dump") {
            dump = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s --logs DIR [--races N] [--seed S] [--misses] [--dump]\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<std::vector<talvorn::testing::LoggedFinish>> logs;
    for (const char* name : {"giffordtown-2025.tsv", "cupar-5-2026.tsv", "strath-blebo-2025.tsv"}) {
        logs.push_back(talvorn::testing::read_race_log(logs_dir / name));
    }
    // All draws come from this one generator in a fixed order. Adding, removing or moving a draw
    // changes the races that follow for the same seed, and makes earlier dumps useless for
    // comparison.
    std::mt19937 random(seed);
    int slipped = 0, exact = 0, named = 0, clean = 0, clean_flagged = 0;
    // Indexed by the Slip value, 0 to 3, which is also the random choice below.
    int by_slip[4] = {}, exact_by_slip[4] = {};
    double total_ms = 0, max_ms_400 = 0, sum_ms_400 = 0;
    int count_400 = 0;
    for (int r = 0; r < races; ++r) {
        // The remainder is 0 to 370, so a race has 30 to 400 finishers.
        const int finishers = 30 + static_cast<int>(random() % 371);
        const auto field = talvorn::testing::field_from_logs(logs, finishers, random);
        talvorn::testing::Operator op;
        op.lag_s = 1.0 + 9.0 * std::uniform_real_distribution<double>(0, 1)(random);
        // The spread grows with the lag: an operator 4 s behind gets 0.15 + 0.4 = 0.55 s.
        op.jitter_s = 0.15 + 0.1 * op.lag_s;
        op.seed = static_cast<std::uint32_t>(random());
        std::vector<PlantedSlip> slips;
        // 0 to 3 name a slip and 4 means none, so about one race in five is without a slip.
        const int choice = static_cast<int>(random() % 5);
        if (choice < 4) {
            slips.push_back({static_cast<Slip>(choice), static_cast<int>(random() % finishers)});
        }
        const auto race = talvorn::testing::simulate_race(field, op, slips);
        // Only the check is timed; building the race and printing stay outside.
        const auto start = std::chrono::steady_clock::now();
        const auto check = talvorn::timer::check_streams(race.streams);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        total_ms += ms;
        if (dump) {
            // 17 significant digits identify a double exactly, so even a difference in the last
            // bit shows between two dumps.
            std::printf("race %d lag %.17g spread %.17g steps %zu %016llx findings %zu\n", r,
                        check.typical_lag_s, check.lag_spread_s, check.steps.size(),
                        static_cast<unsigned long long>(digest_of(check.steps)),
                        check.findings.size());
            for (const auto& f : check.findings) {
                std::printf("  %s\n", talvorn::timer::finding_line(f, check).c_str());
            }
        }
        // The figures for 400 finishers take in lengths of 390 to 400, 11 of the 371 possible, or
        // about 3% of the races; exactly 400 would be too rare.
        if (finishers >= 390) {
            sum_ms_400 += ms;
            max_ms_400 = std::max(max_ms_400, ms);
            ++count_400;
        }
        if (slips.empty()) {
            ++clean;
            clean_flagged += check.findings.empty() ? 0 : 1;
            if (misses && !check.findings.empty()) {
                std::printf("miss clean finishers %d lag %.1f: %s\n", finishers, op.lag_s,
                            talvorn::timer::finding_line(check.findings[0], check).c_str());
            }
            continue;
        }
        ++slipped;
        ++by_slip[choice];
        const talvorn::testing::ExpectedFinding want = talvorn::testing::expected_finding(slips[0]);
        // A finding counts only at the expected place. There, the right kind is both exact and
        // named, while the right kind given as the alternative is named but not exact; exact can
        // therefore not exceed named. The test for an empty list must come first, as it guards
        // findings[0].
        const bool found = !check.findings.empty() && check.findings[0].place == want.place;
        const bool kind = found && check.findings[0].kind == want.kind;
        const bool either = found && (kind || check.findings[0].alternative == want.kind);
        exact += kind ? 1 : 0;
        named += either ? 1 : 0;
        exact_by_slip[choice] += kind ? 1 : 0;
        // Printed for whatever is not exact, so a slip named just as the alternative is listed
        // too.
        if (misses && !kind) {
            std::printf("miss %s at %d of %d lag %.1f: %s\n", slip_name(slips[0].slip), want.place,
                        finishers, op.lag_s,
                        check.findings.empty()
                            ? "no finding"
                            : talvorn::timer::finding_line(check.findings[0], check).c_str());
        }
    }
    std::printf("stream_check_races %d\n", races);
    std::printf("stream_check_slipped %d\n", slipped);
    // The divisor is at least 1, so a run without slipped races prints 0.00 instead of dividing by
    // zero. 100.0 comes first to keep the division out of integers: 7 of 8 gives 87.50.
    std::printf("stream_check_exact_percent %.2f\n", 100.0 * exact / std::max(1, slipped));
    std::printf("stream_check_named_percent %.2f\n", 100.0 * named / std::max(1, slipped));
    for (int k = 0; k < 4; ++k) {
        std::printf("stream_check_exact_%s_percent %.2f\n", slip_name(static_cast<Slip>(k)),
                    100.0 * exact_by_slip[k] / std::max(1, by_slip[k]));
    }
    std::printf("stream_check_clean %d\n", clean);
    std::printf("stream_check_clean_flagged_percent %.2f\n",
                100.0 * clean_flagged / std::max(1, clean));
    std::printf("stream_check_ms_mean %.3f\n", total_ms / std::max(1, races));
    std::printf("stream_check_ms_400_mean %.3f\n", sum_ms_400 / std::max(1, count_400));
    std::printf("stream_check_ms_400_max %.3f\n", max_ms_400);
    return 0;
}
