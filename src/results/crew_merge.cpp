// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/crew_merge.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "results/merge_times.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/archive/stream_repair.hpp"
#include "timer/journal/journal_text.hpp"

namespace talvorn::results {

namespace {

bool is_timer(const Station& s) {
    return s.role == StationRole::Full || s.role == StationRole::Times;
}

std::string reading_words(const timer::ClockReading& reading) {
    return timer::reading_text(reading);
}

std::string seconds_words(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

std::string bib_words(int bib) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", bib);
    return text;
}

// The timers in the order their clocks started; a clock never started last.
std::vector<const Station*> timers_by_start(const std::vector<Station>& stations) {
    std::vector<const Station*> timers;
    for (const auto& s : stations) {
        if (is_timer(s)) {
            timers.push_back(&s);
        }
    }
    std::stable_sort(timers.begin(), timers.end(), [](const Station* a, const Station* b) {
        if (a->start_wall_ms.has_value() != b->start_wall_ms.has_value()) {
            return a->start_wall_ms.has_value();
        }
        return a->start_wall_ms.value_or(0) < b->start_wall_ms.value_or(0);
    });
    return timers;
}

struct SourcedBib {
    timer::StreamBib bib;  // its stamp on the primary's clock
    const Station* station = nullptr;
};

class Merger {
  public:
    Merger(const Station& primary, const Station* backup, std::vector<const Station*> bib_sources)
        : primary_(primary), backup_(backup), bib_sources_(std::move(bib_sources)) {}

    MergedRace run() {
        race_.primary = primary_.name;
        race_.backup = backup_ ? backup_->name : "";
        race_.settings = primary_.race.settings;
        for (const Station* s : bib_sources_) {
            race_.bib_sources.push_back(s->name);
        }
        const std::int64_t coarse =
            backup_ ? backup_->wall_minus_stamp_us - primary_.wall_minus_stamp_us : 0;
        TimeMergeRules rules;
        rules.keep_doubtful = !bib_sources_.empty();
        times_ = merge_times(primary_.streams.times, backup_ ? &backup_->streams.times : nullptr,
                             coarse, rules);
        race_.matched = times_.matched;
        if (times_.offset_us) {
            race_.offset_s = static_cast<double>(*times_.offset_us) / 1e6;
        }
        build_streams();
        if (streams_.bibs.empty()) {
            for (const auto& t : times_.times) {
                timer::FinishSlot slot;
                slot.minutes = static_cast<std::uint8_t>(t.time.minutes);
                slot.seconds_tenths = static_cast<std::uint16_t>(t.time.seconds_tenths);
                race_.places.push_back(slot);
            }
            for (std::size_t k = 0; k < times_.times.size(); ++k) {
                place_of_time_.push_back(static_cast<int>(k) + 1);
            }
        } else {
            check_ = timer::check_streams(streams_);
            keep_times_both_timers_have();
            race_.places = timer::repaired_places(streams_, check_);
            map_places();
        }
        tell_presses();
        tell_findings();
        tell_duplicate_bibs();
        if (race_.places.size() > static_cast<std::size_t>(timer::kSlotCount)) {
            add({0, primary_.name, std::to_string(race_.places.size()) + " places",
                 "the first " + std::to_string(timer::kSlotCount),
                 "a results file holds no more places"});
            race_.places.resize(static_cast<std::size_t>(timer::kSlotCount));
        }
        std::stable_sort(race_.conflicts.begin(), race_.conflicts.end(),
                         [](const Conflict& a, const Conflict& b) { return a.place < b.place; });
        return race_;
    }

  private:
    std::int64_t offset_onto_primary(const Station& s) const {
        if (&s == &primary_) {
            return 0;
        }
        if (&s == backup_ && times_.offset_us) {
            return *times_.offset_us;
        }
        return s.wall_minus_stamp_us - primary_.wall_minus_stamp_us;
    }

    void build_streams() {
        for (const auto& t : times_.times) {
            streams_.times.push_back({t.time, t.stamp_us});
        }
        for (const Station* s : bib_sources_) {
            const std::int64_t offset = offset_onto_primary(*s);
            for (const auto& b : s->streams.bibs) {
                bibs_.push_back({{b.bib, b.cell, b.stamp_us + offset}, s});
            }
        }
        std::stable_sort(bibs_.begin(), bibs_.end(), [](const SourcedBib& a, const SourcedBib& b) {
            return a.bib.stamp_us < b.bib.stamp_us;
        });
        std::set<int> entered;
        for (const auto& b : bibs_) {
            streams_.bibs.push_back(b.bib);
            if (b.bib.bib != timer::kUnknownRunnerBib) {
                entered.insert(b.bib.bib);
            }
        }
        // Bibs of the race's range nobody entered: when none are left, no bib can be missing.
        const int first = std::atoi(race_.settings.starting_bib.c_str());
        const int last = std::atoi(race_.settings.ending_bib.c_str());
        int left = 0;
        for (int bib = first; bib <= last; ++bib) {
            left += entered.count(bib) == 0 ? 1 : 0;
        }
        streams_.bibs_on_grid = left;
    }

    // A time the check leaves without a bib is an extra time or a missing bib;
    // two hands do not both press twice for one runner, so a time both timers
    // have stays, without a bib.
    // When a doubtful press (one timer's, a double press's gap away) is the
    // step beside it, that press is the extra one: the two trade places.
    void keep_times_both_timers_have() {
        auto doubtful = [&](int time) {
            return time >= 0 && times_.times[static_cast<std::size_t>(time)].doubtful;
        };
        for (timer::Finding& f : check_.findings) {
            auto& step = check_.steps[static_cast<std::size_t>(f.step)];
            if (f.kind != timer::SlipKind::ExtraTime || step.time < 0 ||
                times_.times[static_cast<std::size_t>(step.time)].source != TimeSource::Both) {
                continue;
            }
            for (const int side : {f.step - 1, f.step + 1}) {
                if (side < 0 || static_cast<std::size_t>(side) >= check_.steps.size()) {
                    continue;
                }
                auto& beside = check_.steps[static_cast<std::size_t>(side)];
                if (doubtful(beside.time) && std::abs(beside.time - step.time) == 1) {
                    std::swap(beside.time, step.time);
                    break;
                }
            }
            if (times_.times[static_cast<std::size_t>(step.time)].source == TimeSource::Both) {
                f.kind = timer::SlipKind::MissingBib;
                f.alternative.reset();
                both_timers_kept_.insert(f.step);
            }
        }
    }

    // Which merged place each step, time and bib of the check's line-up became.
    void map_places() {
        std::vector<bool> dropped(check_.steps.size(), false);
        for (const auto& f : check_.findings) {
            if (f.kind == timer::SlipKind::ExtraTime || f.kind == timer::SlipKind::ExtraBib) {
                dropped[static_cast<std::size_t>(f.step)] = true;
            }
        }
        place_of_time_.assign(streams_.times.size(), 0);
        place_of_step_.assign(check_.steps.size(), 0);
        int place = 0;
        for (std::size_t k = 0; k < check_.steps.size(); ++k) {
            const auto& step = check_.steps[k];
            // A dropped entry is told at the place that follows it.
            place_of_step_[k] = dropped[k] ? place + 1 : ++place;
            if (step.time >= 0) {
                place_of_time_[static_cast<std::size_t>(step.time)] =
                    dropped[k] ? -(place + 1) : place;
            }
        }
    }

    int place_of_merged(int merged) const {
        if (merged < 0 || static_cast<std::size_t>(merged) >= place_of_time_.size()) {
            return 0;
        }
        const int place = place_of_time_[static_cast<std::size_t>(merged)];
        return place < 0 ? -place : place;
    }
    bool merged_dropped(int merged) const {
        return merged >= 0 && static_cast<std::size_t>(merged) < place_of_time_.size() &&
               place_of_time_[static_cast<std::size_t>(merged)] < 0;
    }
    // The place of the first kept press at or after a stamp, for a press left out.
    int place_at_stamp(std::int64_t stamp) const {
        for (std::size_t k = 0; k < times_.times.size(); ++k) {
            if (times_.times[k].stamp_us >= stamp) {
                return place_of_merged(static_cast<int>(k));
            }
        }
        return static_cast<int>(race_.places.size());
    }

    std::string pair_names() const { return primary_.name + ", " + backup_->name; }

    void tell_presses() {
        const auto& ptimes = primary_.streams.times;
        const auto& btimes = backup_ ? backup_->streams.times : ptimes;
        const std::string p = primary_.name;
        const std::string b = backup_ ? backup_->name : "";
        for (const PressNote& n : times_.notes) {
            const std::string p_time =
                n.primary >= 0 ? reading_words(ptimes[static_cast<std::size_t>(n.primary)].time)
                               : "";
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
                         p + " has no press within 0.5 s of " + b + "'s: " + p + " missed it"});
                    break;
                case PressNoteKind::BackupMissed:
                    add({place_of_merged(n.merged), pair_names(),
                         p + " " + p_time + "; " + b + " none", p_time + ", " + p + "'s",
                         b + " has no press within 0.5 s of " + p + "'s: " + b + " missed it"});
                    break;
                case PressNoteKind::PrimaryDouble: {
                    ++race_.doubles;
                    const int place =
                        n.merged >= 0
                            ? place_of_merged(n.merged)
                            : place_at_stamp(ptimes[static_cast<std::size_t>(n.primary)].stamp_us);
                    add({place, pair_names(),
                         p + " " + p_time + " " + seconds_words(n.gap_s) +
                             " from its press before or after; " + b + " one press",
                         kept ? p_time + ", kept: the bibs show a runner here"
                              : "nothing: the press is left out",
                         kept ? p + " pressed twice, or two runners came that close and " + b +
                                    " missed one"
                              : p + " pressed twice (a double press): " + b + " has one press"});
                    break;
                }
                case PressNoteKind::BackupDouble: {
                    ++race_.doubles;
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
                                    "'s clock: the bibs show a runner here"
                              : "nothing: " + b + "'s second press is left out",
                         kept ? p + " missed a runner who came that close, or " + b +
                                    " pressed twice"
                              : b + " pressed twice (a double press): " + p + " has one press"});
                    break;
                }
                case PressNoteKind::TimesDiffer:
                    add({place_of_merged(n.merged), pair_names(),
                         p + " " + p_time + "; " + b + " " + on_primary + " on " + p + "'s clock",
                         p_time + ", " + p + "'s",
                         "the presses are " + seconds_words(std::abs(n.gap_s)) +
                             " apart, more than the timers' usual " +
                             seconds_words(times_.spread_s)});
                    break;
            }
        }
        if (primary_.streams.times.empty() && backup_) {
            add({0, pair_names(), p + " no times", b + "'s times on its own clock",
                 p + " recorded no time to set the clock by"});
        }
    }

    std::string bib_station(int bib_index) const {
        return bibs_[static_cast<std::size_t>(bib_index)].station->name;
    }

    void tell_findings() {
        for (const timer::Finding& f : check_.findings) {
            const auto& step = check_.steps[static_cast<std::size_t>(f.step)];
            std::string recorded;
            std::string stations = primary_.name;
            if (step.time >= 0) {
                recorded = "time " +
                           reading_words(streams_.times[static_cast<std::size_t>(step.time)].time);
            }
            if (step.bib >= 0) {
                const std::string source = bib_station(step.bib);
                if (source != stations) {
                    stations += ", " + source;
                }
                recorded += (recorded.empty() ? "" : "; ") + std::string("bib ") +
                            bib_words(streams_.bibs[static_cast<std::size_t>(step.bib)].bib) +
                            " (" + source + ")";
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
            std::string why = timer::finding_line(f, check_);
            if (const auto colon = why.find(": "); colon != std::string::npos) {
                why = why.substr(colon + 2);
            }
            if (both_timers_kept_.contains(f.step)) {
                why += "; both timers pressed for it, so it is no double press";
            }
            add({place_of_step_[static_cast<std::size_t>(f.step)], stations, recorded, took,
                 "the bib check: " + why});
        }
    }

    void tell_duplicate_bibs() {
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

    void add(Conflict conflict) { race_.conflicts.push_back(std::move(conflict)); }

    const Station& primary_;
    const Station* backup_;
    std::vector<const Station*> bib_sources_;
    TimeMerge times_;
    std::vector<SourcedBib> bibs_;
    timer::RaceStreams streams_;
    timer::StreamCheck check_;
    std::vector<int> place_of_time_;  // per merged time: its place, negative when dropped
    std::vector<int> place_of_step_;
    std::set<int> both_timers_kept_;  // steps the check would have dropped as extra times
    MergedRace race_;
};

}  // namespace

std::variant<MergedRace, std::string> merge_stations(const std::vector<Station>& stations,
                                                     const std::optional<std::string>& primary) {
    std::vector<const Station*> timers = timers_by_start(stations);
    if (timers.empty()) {
        return std::string("no full or times station among the journals: the merge needs a timer");
    }
    if (primary) {
        const auto named = std::find_if(timers.begin(), timers.end(),
                                        [&](const Station* s) { return s->name == *primary; });
        if (named == timers.end()) {
            return "--primary " + *primary + " names no full or times station among the journals";
        }
        std::rotate(timers.begin(), named, named + 1);
    }
    std::vector<const Station*> bib_sources;
    for (const auto& s : stations) {
        if (s.role == StationRole::Bibs) {
            bib_sources.push_back(&s);
        }
    }
    if (bib_sources.empty()) {
        for (const Station* s : timers) {
            if (s->role == StationRole::Full) {
                bib_sources.push_back(s);
                break;
            }
        }
    }
    const Station* backup = timers.size() > 1 ? timers[1] : nullptr;
    MergedRace race = Merger(*timers[0], backup, bib_sources).run();
    for (std::size_t k = 2; k < timers.size(); ++k) {
        race.conflicts.insert(race.conflicts.begin(),
                              {0, timers[k]->name, "a third timer's presses", "nothing of them",
                               "the merge checks the primary against one backup, " + race.backup});
    }
    return race;
}

}  // namespace talvorn::results
