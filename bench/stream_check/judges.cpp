// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream_check/judges.hpp"

#include <chrono>
#include <cstdio>

#include "stream_check/todays_check.hpp"
#include "timer/archive/check_command.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/archive/stream_repair.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::bench {
namespace {

template <typename Call>
auto timed(double& ms, Call call) {
    const auto start = std::chrono::steady_clock::now();
    auto result = call();
    ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

Verdict judged_today(const BenchRace& race) {
    Verdict v;
    // Today's reading of a journal follows no Restart, so the slots it
    // rebuilds never match the table Restart left: such a race is refused.
    if (!race.streams || race.holds_restart_line) {
        v.refused = true;
        return v;
    }
    const todays::StreamCheck check =
        timed(v.ms, [&] { return todays::check_streams(*race.streams); });
    for (const todays::Finding& f : check.findings) {
        v.findings.push_back({f.kind, f.place, true});  // every finding was repaired
        v.lines.push_back("place " + std::to_string(f.place) + ": " + timer::slip_words(f.kind));
    }
    for (const timer::FinishSlot& place : todays::repaired_places(*race.streams, check)) {
        v.repaired.push_back(timer::results_line(place));
    }
    return v;
}

Verdict judged_now(const BenchRace& race, const timer::OperatorKnowledge* known) {
    Verdict v;
    if (!race.streams) {
        v.refused = true;
        return v;
    }
    const timer::StreamCheck check =
        timed(v.ms, [&] { return timer::check_streams(*race.streams, known); });
    for (const timer::Finding& f : check.findings) {
        v.findings.push_back({f.kind, f.place, f.sure});
        char support[40];
        std::snprintf(support, sizeof support, " [support %.1f]", f.support);
        v.lines.push_back(timer::finding_line(f, check) + support);
    }
    v.more_than_slips = check.more_than_slips;
    if (known == nullptr) {
        // What `--export N --repair` writes, through the program's own path.
        const auto repaired = timer::repaired_results(*race.replayed);
        v.repaired = repaired ? repaired->lines : std::vector<std::string>{};
    } else if (!timer::repairs_anything(check)) {
        v.repaired = timer::results_lines(race.replayed->table);  // as --repair does
    } else {
        for (const timer::FinishSlot& place : timer::repaired_places(*race.streams, check)) {
            v.repaired.push_back(timer::results_line(place));
        }
    }
    return v;
}

}  // namespace

const char* judge_name(Judge judge) {
    switch (judge) {
        case Judge::Today:
            return "today";
        case Judge::Check:
            return "check";
        case Judge::Oracle:
            return "oracle";
    }
    return "";
}

Verdict judge_race(Judge judge, const BenchRace& race) {
    switch (judge) {
        case Judge::Today:
            return judged_today(race);
        case Judge::Check:
            return judged_now(race, nullptr);
        case Judge::Oracle:
            return judged_now(race, &race.known);
    }
    return {};
}

}  // namespace talvorn::bench
