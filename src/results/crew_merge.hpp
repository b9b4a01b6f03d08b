// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "results/merge_chute_lineup.hpp"
#include "results/merge_inputs.hpp"
#include "results/merge_times.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::results {

// One place where the stations disagree, or where the merge chose: told, never
// resolved silently.
struct Conflict {
    int place = 0;         // the merged results' place (line), 0 for the race as a whole
    std::string stations;  // "finish, backup"
    std::string recorded;  // what each station recorded
    std::string took;      // what the merge took
    std::string why;
};

struct MergedRace {
    std::string primary;  // the station whose clock the times are on
    std::string backup;   // "" without one
    std::vector<std::string> bib_sources;
    timer::RaceSettings settings;           // the primary's
    std::vector<timer::FinishSlot> places;  // places[0] is place 1
    std::vector<Conflict> conflicts;        // in place order
    std::optional<double> offset_s;         // backup's monotonic clock + offset = the primary's
    int matched = 0;                        // presses both timers have
    int filled = 0;                         // places the primary missed, timed from the backup
    int doubles = 0;                        // presses left out as double presses
};

// Merges a crew's stations: times from the primary (named, or the first full or
// times station to start its clock) checked against one backup timer, bibs
// from the bibs stations in the order of their stamps (else from the full
// station's clicks), paired with the times by place and checked with the
// stream check. A message when the stations cannot be merged at all.
// `known` (for measuring how far the stamps let the merge go) tells the
// merge what it would otherwise read from the stamps.
struct MergeKnowledge {
    KnownPresses presses;  // the primary's and the backup's
    ChuteKnowledge chute;  // per bib in stamp order
};
std::variant<MergedRace, std::string> merge_stations(const std::vector<Station>& stations,
                                                     const std::optional<std::string>& primary,
                                                     const MergeKnowledge* known = nullptr);

// The merged results file: one 16-character line per place, CR LF ended, as
// the timer writes it.
std::string merged_results_text(const MergedRace& race);

// The conflicts, one per line: "place 12: finish none; backup 12:04.5 | took
// 12:04.6 ... | why ...", and a heading line with the race's figures.
std::string conflicts_text(const MergedRace& race);

}  // namespace talvorn::results
