// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/race_log.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/journal/journal_reading.hpp"

namespace talvorn::bench {

// A slip left in a race, as a finding must name it: its kind and the place,
// in the race as recorded, of the entry it made or left out.
struct ExpectedSlip {
    timer::SlipKind kind = timer::SlipKind::MissingTime;
    int place = 0;
    std::string label;  // what the operator did: "missed-space", "double-space in a bunch", ...
};

// One simulated race, written as a journal and read back, with its truth beside.
struct BenchRace {
    int finishers = 0;
    std::vector<ExpectedSlip> slips;
    std::vector<std::string> corrections;  // made on the spot: "wrong-replaced at runner 41", ...
    // The results-file line of every runner that has both a time and a bib:
    // the lines a right results file holds.
    std::vector<std::string> true_lines;
    timer::OperatorKnowledge known;
    timer::RaceStreams recorded;                  // as the operator left them in the table
    std::optional<timer::RaceStreams> streams;    // as `--check` reads them; none when refused
    std::optional<timer::ReplayedRace> replayed;  // the race as its journal replays
    bool written_back = false;  // the streams read back are the ones the journal was given
    bool ended_with_restart = false;
    bool holds_restart_line = false;
};

// The two models of a finish: cross-country (packs, a hand that falls
// behind, a lag that drifts, 0 to 3 slips) and road (gaps from real road and
// trail logs, one steady lag, one slip or none).
enum class Model { CrossCountry, Road };
const char* model_name(Model model);

struct RaceMaker {
    Model model = Model::CrossCountry;
    std::vector<std::vector<testing::LoggedFinish>> road_logs;
    int finishers = 0;  // cross-country: 0 draws 150 to 400
    int slips = -1;     // cross-country: -1 draws 0 to 3
    bool only_double_space = false;
    double gap_share_within_1s_sum = 0;  // cross-country fields made so far, for the report
    int fields = 0;
};

// One program run of races: usually one, now and then a race ended with
// Restart and a second one after it in the same state folder.
std::vector<BenchRace> next_run(RaceMaker& maker, std::mt19937& random);

}  // namespace talvorn::bench
