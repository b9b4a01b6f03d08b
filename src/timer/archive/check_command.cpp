// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/check_command.hpp"

#include "timer/archive/journal_streams.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/archive/stream_repair.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::timer {

// Runs the stream check on a replayed race for two uses: printing the findings with an exit
// status, and producing the results lines with the proposed edits applied. Both functions rebuild
// the streams with streams_of_race, give up when that yields none, and pass them to check_streams,
// so what is printed and what is applied rest on the same findings.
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
    if (check.findings.empty()) {
        out << "no finding\n";
    }
    for (const Finding& finding : check.findings) {
        out << finding_line(finding, check) << "\n";
    }
    out << std::flush;
    // Buffered output may fail only when it is flushed, so the stream is tested after the flush.
    // Lost output gives the unreadable status even when there was no finding.
    if (!out) {
        return kCheckUnreadableStatus;
    }
    return check.findings.empty() ? kCheckSoundStatus : kCheckFindingsStatus;
}

std::optional<RepairedResults> repaired_results(const ReplayedRace& race) {
    const std::optional<RaceStreams> streams = streams_of_race(race);
    if (!streams) {
        return std::nullopt;
    }
    const StreamCheck check = check_streams(*streams);
    RepairedResults repaired;
    // Each finding counts as one edit, so a race with no finding reports 0.
    repaired.edits = static_cast<int>(check.findings.size());
    for (const FinishSlot& place : repaired_places(*streams, check)) {
        repaired.lines.push_back(results_line(place));
    }
    return repaired;
}

}  // namespace talvorn::timer
