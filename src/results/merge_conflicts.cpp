// SPDX-License-Identifier: GPL-3.0-or-later
// What the merge tells: a conflict for every press one timer alone has, every
// double, every finding of the bib check and every bib found twice.
#include <cstdio>
#include <cstdlib>

#include "results/crew_merger.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/journal/journal_text.hpp"

namespace talvorn::results {

namespace {

// What the places in doubt around a runner the chute let by, or a runner both
// timers missed, may each have of their neighbour's.
constexpr const char* kBibDoubt =
    "a runner let by anywhere there, so each bib there may be its neighbour's";
constexpr const char* kTimeDoubt =
    "the runner the timers missed anywhere there, so each time there may be its neighbour's";

std::string reading_words(const timer::ClockReading& reading) {
    return timer::reading_text(reading);
}

std::string seconds_words(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

}  // namespace

std::string bib_words(int bib) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", bib);
    return text;
}

std::string Merger::pair_names() const {
    return primary_.name + ", " + backup_->name;
}

std::string Merger::kept_because() const {
    return bib_sources_.empty() ? "a runner the other timer missed is likelier than a double press"
                                : "the bibs show a runner here";
}

// Why a press one timer alone has, near a press of its own, was kept or left out.
std::string Merger::double_why(const PressNote& n, bool kept, const std::string& pressed,
                               const std::string& other) const {
    const std::string either =
        pressed + " pressed twice, or two runners came that close and " + other + " missed one";
    if (kept) {
        return either;
    }
    if (!n.doubtful) {
        return pressed + " pressed twice (a double press): " + other + " has one press";
    }
    return bib_sources_.empty()
               ? pressed +
                     " pressed twice (a double press), likelier than two runners that "
                     "close with " +
                     other + " missing one"
               : pressed + " pressed twice (a double press), or two runners came that close and " +
                     other + " missed one: the bibs show no runner here";
}

void Merger::tell_presses() {
    const auto& ptimes = primary_.streams.times;
    const auto& btimes = backup_ ? backup_->streams.times : ptimes;
    const std::string p = primary_.name;
    const std::string b = backup_ ? backup_->name : "";
    for (const PressNote& n : times_.notes) {
        const std::string p_time =
            n.primary >= 0 ? reading_words(ptimes[static_cast<std::size_t>(n.primary)].time) : "";
        const std::string b_time =
            n.backup >= 0 ? reading_words(btimes[static_cast<std::size_t>(n.backup)].time) : "";
        const std::string on_primary = reading_words(n.backup_on_primary);
        const bool kept = n.merged >= 0 && !merged_dropped(n.merged);
        switch (n.kind) {
            case PressNoteKind::PrimaryMissed:
                ++race_.filled;
                add({place_of_merged(n.merged), pair_names(),
                     p + " none; " + b + " " + b_time + " on its own clock",
                     on_primary + ", " + b + "'s press on " + p + "'s clock",
                     p + " has no press within " + seconds_words(times_.tolerance_s) + " of " + b +
                         "'s: " + p + " missed it"});
                break;
            case PressNoteKind::BackupMissed:
                add({place_of_merged(n.merged), pair_names(), p + " " + p_time + "; " + b + " none",
                     p_time + ", " + p + "'s",
                     b + " has no press within " + seconds_words(times_.tolerance_s) + " of " + p +
                         "'s: " + b + " missed it"});
                break;
            case PressNoteKind::PrimaryDouble: {
                // A press the bibs kept as a runner is told, but no double.
                race_.doubles += kept ? 0 : 1;
                const int place =
                    n.merged >= 0
                        ? place_of_merged(n.merged)
                        : place_at_stamp(ptimes[static_cast<std::size_t>(n.primary)].stamp_us);
                add({place, pair_names(),
                     p + " " + p_time + " " + seconds_words(n.gap_s) +
                         " from its press before or after; " + b + " one press",
                     kept ? p_time + ", kept: " + kept_because() : "nothing: the press is left out",
                     double_why(n, kept, p, b)});
                break;
            }
            case PressNoteKind::BackupDouble: {
                race_.doubles += kept ? 0 : 1;
                const int place =
                    n.merged >= 0
                        ? place_of_merged(n.merged)
                        : place_at_stamp(btimes[static_cast<std::size_t>(n.backup)].stamp_us +
                                         times_.offset_us.value_or(0));
                if (kept) {
                    ++race_.filled;
                }
                add({place, pair_names(),
                     p + " one press; " + b + " " + b_time + " " + seconds_words(n.gap_s) +
                         " from its press before or after",
                     kept ? on_primary + ", " + b + "'s press on " + p +
                                "'s clock: " + kept_because()
                          : "nothing: " + b + "'s press is left out",
                     double_why(n, kept, b, p)});
                break;
            }
            case PressNoteKind::PairSplit:
                if (kept) {
                    ++race_.filled;
                }
                add({kept ? place_of_merged(n.merged)
                          : place_at_stamp(ptimes[static_cast<std::size_t>(n.primary)].stamp_us),
                     pair_names(),
                     p + " " + p_time + "; " + b + " " + on_primary + " on " + p + "'s clock",
                     kept ? p_time + ", " + p + "'s, and " + on_primary + ", " + b +
                                "'s press on " + p + "'s clock: " +
                                (bib_sources_.empty() ? std::string("two runners are likelier")
                                                      : kept_because())
                          : p_time + ", " + p + "'s",
                     "the presses are " + seconds_words(std::abs(n.gap_s)) +
                         " apart: one runner, or two that close and each timer missed one"});
                break;
            case PressNoteKind::TimesDiffer:
                add({place_of_merged(n.merged), pair_names(),
                     p + " " + p_time + "; " + b + " " + on_primary + " on " + p + "'s clock",
                     p_time + ", " + p + "'s",
                     "the presses are " + seconds_words(std::abs(n.gap_s)) +
                         " apart, more than the timers' usual " + seconds_words(times_.spread_s)});
                break;
        }
    }
    if (primary_.streams.times.empty() && backup_) {
        add({0, pair_names(), p + " no times", b + "'s times on its own clock",
             p + " recorded no time to set the clock by"});
    }
}

std::string Merger::bib_station(int bib_index) const {
    return bibs_[static_cast<std::size_t>(bib_index)].station->name;
}

void Merger::tell_findings() {
    for (const auto& [first, last] : edits_.rejoined) {
        add({place_of_step_[static_cast<std::size_t>(first)],
             primary_.name + ", " + backup_->name +
                 (bib_sources_.empty() ? "" : ", " + bib_sources_.front()->name),
             "a bib without a time and a time without a bib, places " +
                 std::to_string(place_of_step_[static_cast<std::size_t>(first)]) + " to " +
                 std::to_string(place_of_step_[static_cast<std::size_t>(last)]),
             "the places between paired as recorded",
             "the bib check parted and rejoined the streams, but a timer pressed for every "
             "runner between: the chute's lag climbed in a pack"});
    }
    tell_untold_findings();
    if (chute_lineup_) {
        tell_bibs_let_by();  // its other edits are the doubtful presses, told with the presses
        return;
    }
    if (cascade_) {
        add({0, primary_.name + (bib_sources_.empty() ? "" : ", " + bib_sources_.front()->name),
             std::to_string(streams_.times.size()) + " times, " +
                 std::to_string(streams_.bibs.size()) + " bibs",
             "the bibs paired with the times by place, as recorded",
             "the bib check finds more places to mend than slips could explain: check the "
             "bibs against the chute by hand"});
        return;
    }
    for (const timer::Finding& f : edits_.check.findings) {
        const auto& step = edits_.check.steps[static_cast<std::size_t>(f.step)];
        std::string recorded;
        std::string stations = primary_.name;
        if (step.time >= 0) {
            recorded =
                "time " + reading_words(streams_.times[static_cast<std::size_t>(step.time)].time);
        }
        if (step.bib >= 0) {
            const std::string source = bib_station(step.bib);
            if (source != stations) {
                stations += ", " + source;
            }
            recorded += (recorded.empty() ? "" : "; ") + std::string("bib ") +
                        bib_words(streams_.bibs[static_cast<std::size_t>(step.bib)].bib) + " (" +
                        source + ")";
        } else if (!bib_sources_.empty()) {
            recorded += "; no bib";
        }
        std::string took;
        switch (f.kind) {
            case timer::SlipKind::MissingTime:
                took = "the bib without a time";
                break;
            case timer::SlipKind::ExtraTime:
                took = "the time left out";
                break;
            case timer::SlipKind::MissingBib:
                took = "the time without a bib (0000)";
                break;
            case timer::SlipKind::ExtraBib:
                took = "the bib left out";
                break;
        }
        std::string why = timer::finding_line(f, edits_.check);
        if (const auto colon = why.find(": "); colon != std::string::npos) {
            why = why.substr(colon + 2);
        }
        if (edits_.both_timers_kept.contains(f.step)) {
            why += "; both timers pressed for it, so it is no double press";
        }
        if (edits_.lone_bibs_kept.contains(f.step)) {
            why += "; the bib was entered only once, so it stays";
        }
        if (f.kind == timer::SlipKind::MissingBib && chute_only()) {
            why += doubt_words(f.step, kBibDoubt);
        }
        add({place_of_step_[static_cast<std::size_t>(f.step)], stations, recorded, took,
             "the bib check: " + why});
    }
}

std::string Merger::doubt_words(int step, const std::string& what) const {
    const auto [first, last] = places_in_doubt(step);
    if (first == last) {
        return "";
    }
    return "; places " + std::to_string(first) + " to " + std::to_string(last) +
           " are in doubt: the chute's stamps fit " + what;
}

namespace {

// +1 a bib left alone, -1 a time left alone: a pair of opposite signs bounds
// a stretch where the times and bibs are one place apart.
int shift_of(timer::SlipKind kind) {
    return kind == timer::SlipKind::MissingTime || kind == timer::SlipKind::ExtraBib ? 1 : -1;
}

}  // namespace

int Merger::place_of_untold(const UntoldFinding& u) const {
    if (u.merged_time >= 0) {
        return place_of_merged(u.merged_time);
    }
    for (std::size_t k = 0; k < edits_.check.steps.size(); ++k) {
        if (edits_.check.steps[k].bib == u.bib) {
            return place_of_step_[k];
        }
    }
    return u.place;
}

void Merger::tell_untold_findings() {
    if (untold_.empty()) {
        return;
    }
    const std::string stations = primary_.name + ", " + bib_sources_.front()->name;
    for (std::size_t k = 0; k < untold_.size(); ++k) {
        const UntoldFinding& u = untold_[k];
        const int place = place_of_untold(u);
        int first = place;
        int last = place;
        std::string recorded = "place " + std::to_string(place) + " " + u.recorded;
        std::string parts =
            std::string("a ") + timer::slip_words(u.kind) + " at place " + std::to_string(place);
        if (k + 1 < untold_.size() && shift_of(untold_[k + 1].kind) == -shift_of(u.kind)) {
            const UntoldFinding& end = untold_[++k];
            const int end_place = place_of_untold(end);
            first = std::min(first, end_place);
            last = std::max(last, end_place);
            recorded += ", place " + std::to_string(end_place) + " " + end.recorded;
            parts += std::string(" and a ") + timer::slip_words(end.kind) + " at place " +
                     std::to_string(end_place);
        } else {
            for (const int other : u.other_places) {
                first = std::min(first, other);
                last = std::max(last, other);
            }
        }
        const std::string doubt =
            first == last ? "place " + std::to_string(first) + " is in doubt"
                          : "places " + std::to_string(first) + " to " + std::to_string(last) +
                                " are in doubt: each time there may be its neighbour's";
        add({first, stations, recorded,
             "the bibs paired with the times by place, as the chute's count agrees",
             "the bib check, not sure, sees the streams part: " + parts +
                 ", or the chute's lag wandering in its queue; " + doubt});
    }
}

void Merger::tell_bibs_let_by() {
    for (const timer::Finding& f : edits_.check.findings) {
        const auto& step = edits_.check.steps[static_cast<std::size_t>(f.step)];
        if (f.kind == timer::SlipKind::MissingTime) {
            const auto& bib = streams_.bibs[static_cast<std::size_t>(step.bib)];
            add({place_of_step_[static_cast<std::size_t>(f.step)],
                 primary_.name + ", " + bib_station(step.bib),
                 "no time; bib " + bib_words(bib.bib) + " (" + bib_station(step.bib) + ")",
                 "the bib without a time",
                 "the chute entered more bibs than the timers have runners: the timers "
                 "missed one, and the chute's queue fits it here best" +
                     doubt_words(f.step, kTimeDoubt)});
            continue;
        }
        if (f.kind != timer::SlipKind::MissingBib) {
            continue;
        }
        add({place_of_step_[static_cast<std::size_t>(f.step)],
             primary_.name + ", " + bib_sources_.front()->name,
             "time " + reading_words(streams_.times[static_cast<std::size_t>(step.time)].time) +
                 "; no bib",
             "the time without a bib (0000)",
             "the chute entered fewer bibs than the timers have runners, and its queue fits "
             "one let by here best" +
                 doubt_words(f.step, kBibDoubt)});
    }
}

void Merger::tell_duplicate_bibs() {
    std::vector<int> seen(10000, 0);
    for (std::size_t k = 0; k < race_.places.size(); ++k) {
        const int bib = race_.places[k].bib;
        if (bib == 0 || bib == timer::kUnknownRunnerBib) {
            continue;
        }
        if (seen[static_cast<std::size_t>(bib)] != 0) {
            add({static_cast<int>(k) + 1, primary_.name,
                 "bib " + bib_words(bib) + " also at place " +
                     std::to_string(seen[static_cast<std::size_t>(bib)]),
                 "both places",
                 "one runner cannot finish twice: one of the two is another runner's"});
        } else {
            seen[static_cast<std::size_t>(bib)] = static_cast<int>(k) + 1;
        }
    }
}

void Merger::add(Conflict conflict) {
    race_.conflicts.push_back(std::move(conflict));
}

}  // namespace talvorn::results
