// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/crew_merge.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

#include "results/crew_merger.hpp"

namespace talvorn::results {

namespace {

bool is_timer(const Station& s) {
    return s.role == StationRole::Full || s.role == StationRole::Times;
}

// Every finding of the check applied, sure or not: the merge tells each one,
// and a place left as recorded after an uncertain finding would shift every
// place after it. A missing time is a place without a time, an extra time or
// bib is dropped, a missing bib is 0000.
std::vector<timer::FinishSlot> places_of(const timer::RaceStreams& streams,
                                         const timer::StreamCheck& check) {
    std::vector<bool> dropped(check.steps.size(), false);
    for (const timer::Finding& f : check.findings) {
        dropped[static_cast<std::size_t>(f.step)] =
            f.kind == timer::SlipKind::ExtraTime || f.kind == timer::SlipKind::ExtraBib;
    }
    std::vector<timer::FinishSlot> places;
    for (std::size_t k = 0; k < check.steps.size(); ++k) {
        if (dropped[k]) {
            continue;
        }
        const timer::AlignedStep& step = check.steps[k];
        timer::FinishSlot slot;
        if (step.time >= 0) {
            const timer::ClockReading t = streams.times[static_cast<std::size_t>(step.time)].time;
            slot.minutes = static_cast<std::uint8_t>(t.minutes);
            slot.seconds_tenths = static_cast<std::uint16_t>(t.seconds_tenths);
        }
        if (step.bib >= 0) {
            const timer::StreamBib& b = streams.bibs[static_cast<std::size_t>(step.bib)];
            slot.bib = static_cast<std::uint16_t>(b.bib);
            slot.cell = static_cast<std::uint16_t>(b.cell);
        }
        places.push_back(slot);
    }
    return places;
}

}  // namespace

// The n-th time with the n-th bib, as recorded.
std::vector<timer::AlignedStep> recorded_steps(const timer::RaceStreams& streams) {
    std::vector<timer::AlignedStep> steps;
    const std::size_t n = std::max(streams.times.size(), streams.bibs.size());
    for (std::size_t k = 0; k < n; ++k) {
        steps.push_back({k < streams.times.size() ? static_cast<int>(k) : -1,
                         k < streams.bibs.size() ? static_cast<int>(k) : -1});
    }
    return steps;
}

namespace {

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

}  // namespace

MergedRace Merger::run() {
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
    rules.known = known_ != nullptr ? &known_->presses : nullptr;
    times_ = merge_times(primary_.streams.times, backup_ ? &backup_->streams.times : nullptr,
                         coarse, rules);
    race_.matched = times_.matched;
    if (times_.offset_us) {
        race_.offset_s = static_cast<double>(*times_.offset_us) / 1e6;
    }
    build_bib_stream();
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
        // A doubtful press starts as whichever of a double and a runner is
        // likelier; the bibs may say otherwise.
        included_.assign(times_.times.size(), true);
        for (std::size_t k = 0; k < times_.times.size(); ++k) {
            included_[k] = !times_.times[k].doubtful || times_.times[k].double_odds <= 1;
        }
        if (!pair_by_place_when_counts_agree()) {
            check_race();
            if (take_in_doubtful_presses_near_missing_times()) {
                check_race();
            }
        }
        if (edits_.check.more_than_slips) {
            // A cascade: the check's edits would be guesses on guesses.
            // Paired as recorded instead, and told once.
            edits_.check.findings.clear();
            edits_.check.steps = recorded_steps(streams_);
            edits_.both_timers_kept.clear();
            edits_.lone_bibs_kept.clear();
            edits_.rejoined.clear();
            cascade_ = true;
        }
        race_.places = places_of(streams_, edits_.check);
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

std::int64_t Merger::offset_onto_primary(const Station& s) const {
    if (&s == &primary_) {
        return 0;
    }
    if (&s == backup_ && times_.offset_us) {
        return *times_.offset_us;
    }
    return s.wall_minus_stamp_us - primary_.wall_minus_stamp_us;
}

void Merger::fill_time_stream() {
    streams_.times.clear();
    merged_of_stream_.clear();
    for (std::size_t k = 0; k < times_.times.size(); ++k) {
        if (included_[k]) {
            streams_.times.push_back({times_.times[k].time, times_.times[k].stamp_us});
            merged_of_stream_.push_back(static_cast<int>(k));
        }
    }
}

void Merger::check_race() {
    fill_time_stream();
    start_check_edits(edits_, timer::check_streams(streams_));
    keep_what_the_crew_confirms();
    if (backup_ != nullptr) {
        rejoin_cancelling_edits(edits_, [&](int time) { return stream_time(time).doubtful; });
    }
}

const MergedTime& Merger::stream_time(int index) const {
    return times_
        .times[static_cast<std::size_t>(merged_of_stream_[static_cast<std::size_t>(index)])];
}

void Merger::build_bib_stream() {
    for (const Station* s : bib_sources_) {
        const std::int64_t offset = offset_onto_primary(*s);
        for (const auto& b : s->streams.bibs) {
            // A chute recorder types a bib as often as it clicks one: the
            // check is not to look for the grid's page turns in its entries.
            const int cell = s->role == StationRole::Bibs ? 1 : b.cell;
            bibs_.push_back({{b.bib, cell, b.stamp_us + offset}, s});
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

void Merger::keep_what_the_crew_confirms() {
    auto doubtful = [&](int time) { return time >= 0 && stream_time(time).doubtful; };
    for (timer::Finding& f : edits_.check.findings) {
        auto& step = edits_.check.steps[static_cast<std::size_t>(f.step)];
        if (f.kind != timer::SlipKind::ExtraTime || step.time < 0 ||
            stream_time(step.time).source != TimeSource::Both) {
            continue;
        }
        for (const int side : {f.step - 1, f.step + 1}) {
            if (side < 0 || static_cast<std::size_t>(side) >= edits_.check.steps.size()) {
                continue;
            }
            auto& beside = edits_.check.steps[static_cast<std::size_t>(side)];
            if (doubtful(beside.time) && std::abs(beside.time - step.time) == 1) {
                std::swap(beside.time, step.time);
                break;
            }
        }
        if (stream_time(step.time).source == TimeSource::Both) {
            f.kind = timer::SlipKind::MissingBib;
            f.alternative.reset();
            edits_.both_timers_kept.insert(f.step);
        }
    }
    std::map<int, int> entered;
    for (const auto& b : streams_.bibs) {
        ++entered[b.bib];
    }
    for (timer::Finding& f : edits_.check.findings) {
        const auto& step = edits_.check.steps[static_cast<std::size_t>(f.step)];
        if (f.kind == timer::SlipKind::ExtraBib && step.bib >= 0) {
            const int bib = streams_.bibs[static_cast<std::size_t>(step.bib)].bib;
            if (bib != timer::kUnknownRunnerBib && entered[bib] == 1) {
                f.kind = timer::SlipKind::MissingTime;
                f.alternative.reset();
                edits_.lone_bibs_kept.insert(f.step);
            }
        }
    }
}

void Merger::map_places() {
    std::vector<bool> dropped(edits_.check.steps.size(), false);
    for (const auto& f : edits_.check.findings) {
        if (f.kind == timer::SlipKind::ExtraTime || f.kind == timer::SlipKind::ExtraBib) {
            dropped[static_cast<std::size_t>(f.step)] = true;
        }
    }
    // A press left outside is told at the place of the next press kept.
    place_of_time_.assign(times_.times.size(), 0);
    place_of_step_.assign(edits_.check.steps.size(), 0);
    int place = 0;
    for (std::size_t k = 0; k < edits_.check.steps.size(); ++k) {
        const auto& step = edits_.check.steps[k];
        // A dropped entry is told at the place that follows it.
        place_of_step_[k] = dropped[k] ? place + 1 : ++place;
        if (step.time >= 0) {
            place_of_time_[static_cast<std::size_t>(
                merged_of_stream_[static_cast<std::size_t>(step.time)])] =
                dropped[k] ? -(place + 1) : place;
        }
    }
    int next = static_cast<int>(race_.places.size());
    for (std::size_t k = times_.times.size(); k-- > 0;) {
        if (!included_[k]) {
            place_of_time_[k] = -next;
        } else if (place_of_time_[k] != 0) {
            next = place_of_time_[k] < 0 ? -place_of_time_[k] : place_of_time_[k];
        }
    }
}

int Merger::place_of_merged(int merged) const {
    if (merged < 0 || static_cast<std::size_t>(merged) >= place_of_time_.size()) {
        return 0;
    }
    const int place = place_of_time_[static_cast<std::size_t>(merged)];
    return place < 0 ? -place : place;
}

bool Merger::merged_dropped(int merged) const {
    return merged >= 0 && static_cast<std::size_t>(merged) < place_of_time_.size() &&
           place_of_time_[static_cast<std::size_t>(merged)] < 0;
}

int Merger::place_at_stamp(std::int64_t stamp) const {
    for (std::size_t k = 0; k < times_.times.size(); ++k) {
        if (times_.times[k].stamp_us >= stamp) {
            return place_of_merged(static_cast<int>(k));
        }
    }
    return static_cast<int>(race_.places.size());
}

std::variant<MergedRace, std::string> merge_stations(const std::vector<Station>& stations,
                                                     const std::optional<std::string>& primary,
                                                     const MergeKnowledge* known) {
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
    MergedRace race = Merger(*timers[0], backup, bib_sources, known).run();
    for (std::size_t k = 2; k < timers.size(); ++k) {
        race.conflicts.insert(race.conflicts.begin(),
                              {0, timers[k]->name, "a third timer's presses", "nothing of them",
                               "the merge checks the primary against one backup, " + race.backup});
    }
    return race;
}

}  // namespace talvorn::results
