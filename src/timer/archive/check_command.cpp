// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/check_command.hpp"

#include <string>
#include <vector>

#include "timer/archive/journal_streams.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/archive/stream_repair.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::timer {

std::string evidence_of(const Finding& finding) {
    std::string text = finding_evidence(finding);
    const std::vector<int>& others = finding.other_places;
    for (std::size_t k = 0; k < others.size(); ++k) {
        text += (k == 0                   ? "\n    or at place "
                 : k + 1 == others.size() ? " or "
                                          : ", ") +
                std::to_string(others[k]);
    }
    return text + (others.empty() ? "" : " instead");
}

int check_race(const ReplayedRace& race, std::string_view called, std::string_view program_name,
               std::ostream& out, std::ostream& err) {
    const std::optional<RaceStreams> streams = streams_of_race(race);
    if (!streams) {
        err << program_name << ": " << called
            << " cannot be checked: its journal's entries do not add up to its finish table\n"
            << std::flush;
        return kCheckUnreadableStatus;
    }
    const StreamCheck check = check_streams(*streams);
    bool any_sure = false;
    if (check.more_than_slips) {
        out << cascade_line(check) << "\n";
    } else {
        for (const Finding& finding : check.findings) {
            if (finding.sure) {
                out << finding_headline(finding, *streams) << "\n" << evidence_of(finding) << "\n";
                any_sure = true;
            }
        }
        if (!any_sure) {
            out << (check.findings.empty() ? "no finding\n" : "no sure finding\n");
        }
        // Below the threshold: for the director to look at, never repaired.
        bool heading = false;
        for (const Finding& finding : check.findings) {
            if (!finding.sure) {
                out << (heading ? "" : "uncertain:\n") << finding_headline(finding, *streams)
                    << "\n"
                    << evidence_of(finding) << "\n";
                heading = true;
            }
        }
    }
    out << std::flush;
    if (!out) {
        return kCheckUnreadableStatus;
    }
    return any_sure || check.more_than_slips ? kCheckFindingsStatus : kCheckSoundStatus;
}

std::optional<RepairedResults> repaired_results(const ReplayedRace& race) {
    const std::optional<RaceStreams> streams = streams_of_race(race);
    if (!streams) {
        return std::nullopt;
    }
    const StreamCheck check = check_streams(*streams);
    RepairedResults repaired;
    if (!repairs_anything(check)) {
        // Nothing sure: the race as recorded, line for line.
        repaired.lines = results_lines(race.table);
        return repaired;
    }
    for (const Finding& f : check.findings) {
        repaired.edits += f.sure ? 1 : 0;
    }
    for (const FinishSlot& place : repaired_places(*streams, check)) {
        repaired.lines.push_back(results_line(place));
    }
    return repaired;
}

}  // namespace talvorn::timer
