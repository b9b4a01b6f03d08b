// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

#include "results/crew_merge.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::results {

std::string merged_results_text(const MergedRace& race) {
    std::string text;
    for (const auto& slot : race.places) {
        if (!slot.is_empty()) {
            text += timer::results_line(slot) + "\r\n";
        }
    }
    return text;
}

std::string conflicts_text(const MergedRace& race) {
    std::string text =
        "merged " + std::to_string(race.places.size()) + " places: times from " + race.primary;
    if (!race.backup.empty()) {
        char offset[64] = "";
        if (race.offset_s) {
            std::snprintf(offset, sizeof offset, ", its clock %+.3f s from %s's", -*race.offset_s,
                          race.primary.c_str());
        }
        text += " checked against " + race.backup + std::string(offset) + " (" +
                std::to_string(race.matched) + " presses on both, " + std::to_string(race.filled) +
                " filled from " + race.backup + ", " + std::to_string(race.doubles) +
                " double presses)";
    }
    text += "; bibs from ";
    if (race.bib_sources.empty()) {
        text += "no station";
    }
    for (std::size_t k = 0; k < race.bib_sources.size(); ++k) {
        text += (k == 0 ? "" : ", ") + race.bib_sources[k];
    }
    text += "; " + std::to_string(race.conflicts.size()) + " conflicts\n";
    for (const Conflict& c : race.conflicts) {
        text += (c.place > 0 ? "place " + std::to_string(c.place) : std::string("race")) + " [" +
                c.stations + "]: recorded " + c.recorded + " | took " + c.took +
                " | why: " + c.why + "\n";
    }
    return text;
}

}  // namespace talvorn::results
