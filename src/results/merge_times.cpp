// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_times.hpp"

#include "results/merge_lone_presses.hpp"
#include "results/merge_pairing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace talvorn::results {

namespace {

constexpr double kMicrosPerSecond = 1e6;
// Two hands pressing for one runner are seldom further apart than this; in a
// pack the alignment still pairs each press with its nearest. Once the
// timers' own difference is known, a pair may be no further apart than
// kToleranceSpreads of it (within the two bounds).
constexpr std::int64_t kMatchToleranceUs = 500'000;
constexpr std::int64_t kNarrowestToleranceUs = 150'000;
constexpr double kToleranceSpreads = 6.0;
// The window in which the densest lot of press differences is sought.
constexpr std::int64_t kOffsetWindowUs = 300'000;
// A matched pair further apart than this many spreads is told, not just taken.
constexpr double kDifferSpreads = 5.0;
constexpr double kDifferFloorS = 0.2;
// The primary presses around a stamp that say where its race clock stood.
constexpr std::size_t kClockNeighbours = 11;

using timer::stamp_seconds;

template <typename T>
T median_of(std::vector<T> values) {
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The offset that lines up the most presses: every pair's difference, the
// window of kOffsetWindowUs that holds the most of them, its median.
std::int64_t densest_offset(const std::vector<timer::StreamTime>& primary,
                            const std::vector<timer::StreamTime>& backup, std::int64_t coarse) {
    std::vector<std::int64_t> differences;
    differences.reserve(primary.size() * backup.size());
    for (const auto& p : primary) {
        for (const auto& b : backup) {
            differences.push_back(p.stamp_us - b.stamp_us);
        }
    }
    std::sort(differences.begin(), differences.end());
    std::size_t best_first = 0;
    std::size_t best_count = 0;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    std::size_t first = 0;
    for (std::size_t last = 0; last < differences.size(); ++last) {
        while (differences[last] - differences[first] > kOffsetWindowUs) {
            ++first;
        }
        const std::size_t count = last - first + 1;
        const std::int64_t centre = differences[first + count / 2];
        const std::int64_t distance = centre > coarse ? centre - coarse : coarse - centre;
        if (count > best_count || (count == best_count && distance < best_distance)) {
            best_first = first;
            best_count = count;
            best_distance = distance;
        }
    }
    return differences[best_first + best_count / 2];
}

// A robust spread: 1.4826 times the median absolute deviation, in seconds.
double spread_of(const std::vector<std::int64_t>& values, std::int64_t centre) {
    std::vector<std::int64_t> deviations;
    for (std::int64_t v : values) {
        deviations.push_back(v > centre ? v - centre : centre - v);
    }
    return 1.4826 * stamp_seconds(median_of(deviations));
}

std::vector<std::int64_t> residuals(const std::vector<timer::StreamTime>& primary,
                                    const std::vector<timer::StreamTime>& backup,
                                    const Pairing& pairing, std::int64_t offset) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < primary.size(); ++i) {
        if (const int j = pairing.backup_of[i]; j >= 0) {
            out.push_back(primary[i].stamp_us -
                          (backup[static_cast<std::size_t>(j)].stamp_us + offset));
        }
    }
    return out;
}

}  // namespace

std::optional<timer::ClockReading> reading_at(const std::vector<timer::StreamTime>& primary,
                                              std::int64_t stamp_us) {
    if (primary.empty()) {
        return std::nullopt;
    }
    const auto nearest = std::lower_bound(
        primary.begin(), primary.end(), stamp_us,
        [](const timer::StreamTime& t, std::int64_t stamp) { return t.stamp_us < stamp; });
    const auto centre = static_cast<std::size_t>(nearest - primary.begin());
    const std::size_t count = std::min(kClockNeighbours, primary.size());
    const std::size_t half = count / 2;
    const std::size_t first = std::min(centre > half ? centre - half : 0, primary.size() - count);
    std::vector<std::int64_t> starts;
    for (std::size_t k = first; k < first + count; ++k) {
        // A press read t tenths came between t and t + 1 tenths after the
        // clock's start: the middle of that tenth.
        starts.push_back(primary[k].stamp_us -
                         primary[k].time.tenths() * timer::kMicrosecondsPerTenth -
                         timer::kMicrosecondsPerTenth / 2);
    }
    const std::int64_t start = median_of(starts);
    const std::int64_t elapsed = stamp_us - start;
    const std::int64_t tenths = elapsed <= 0 ? 0 : elapsed / timer::kMicrosecondsPerTenth;
    return timer::reading_from_tenths(tenths);
}

namespace {

struct Walk {
    TimeMerge& merge;
    const std::vector<timer::StreamTime>& primary;
    const std::vector<timer::StreamTime>& backup;
    const Pairing& pairing;
    const std::vector<PressVerdict>& primary_verdicts;
    const std::vector<PressVerdict>& backup_verdicts;
    std::int64_t offset;
    double differ_s;
    const TimeMergeRules& rules;
    const std::vector<double>& one_runner_odds;  // per primary press
};

// A lone press the stamps call a double, or one they cannot tell from a
// runner: its note, and whether (and how) it goes among the merged times.
struct LoneOutcome {
    bool kept = false;
    bool doubtful = false;
};

LoneOutcome lone_outcome(const PressVerdict& verdict, const TimeMergeRules& rules) {
    if (rules.keep_doubtful && (rules.known == nullptr || verdict.kind == LoneKind::Doubtful)) {
        // Even a sure double by the stamps waits for the bibs: a runner
        // dropped is worse than a double kept, and the bibs' count tells.
        return {true, true};
    }
    if (verdict.kind == LoneKind::Double) {
        return {};
    }
    return {verdict.double_odds <= 1, false};
}

// A pair that may be two runners, each timer missing one: the primary's
// press stands, and the backup's is the second runner's time should the bibs
// show one (without bibs, should two runners be likelier).
void add_split(const Walk& w, std::size_t i, double odds, double difference) {
    const auto& p = w.primary[i];
    const int partner = w.pairing.backup_of[i];
    const std::int64_t on_primary = w.backup[static_cast<std::size_t>(partner)].stamp_us + w.offset;
    TimeMerge& merge = w.merge;
    const bool kept = w.rules.keep_doubtful || odds <= 1;
    const bool backup_first = on_primary < p.stamp_us;
    const int merged = static_cast<int>(merge.times.size());
    const timer::ClockReading reading =
        reading_at(w.primary, on_primary)
            .value_or(w.backup[static_cast<std::size_t>(partner)].time);
    merge.notes.push_back({PressNoteKind::PairSplit, static_cast<int>(i), partner,
                           kept ? merged + (backup_first ? 0 : 1) : -1, difference, reading,
                           w.rules.keep_doubtful, odds});
    const MergedTime second{
        reading, on_primary, TimeSource::Backup, -1, partner, w.rules.keep_doubtful, odds};
    if (kept && backup_first) {
        merge.times.push_back(second);
    }
    merge.times.push_back(
        {p.time, p.stamp_us, TimeSource::Both, static_cast<int>(i), partner, false, 0});
    if (kept && !backup_first) {
        merge.times.push_back(second);
    }
}

void add_primary(const Walk& w, std::size_t i) {
    const auto& p = w.primary[i];
    const int index = static_cast<int>(i);
    TimeMerge& merge = w.merge;
    const int merged = static_cast<int>(merge.times.size());
    const PressVerdict& verdict = w.primary_verdicts[i];
    if (const int partner = w.pairing.backup_of[i]; partner >= 0) {
        const auto& b = w.backup[static_cast<std::size_t>(partner)];
        const double difference = stamp_seconds(p.stamp_us - (b.stamp_us + w.offset));
        if (const double odds = w.one_runner_odds[i]; odds < kSureOdds) {
            add_split(w, i, odds, difference);
            return;
        }
        merge.times.push_back({p.time, p.stamp_us, TimeSource::Both, index, partner, false, 0});
        if (std::abs(difference) > w.differ_s) {
            merge.notes.push_back({PressNoteKind::TimesDiffer, index, partner, merged, difference,
                                   reading_at(w.primary, b.stamp_us + w.offset).value_or(b.time),
                                   false});
        }
    } else if (verdict.kind == LoneKind::Runner) {
        merge.notes.push_back(
            {PressNoteKind::BackupMissed, index, -1, merged, 0, {}, false, verdict.double_odds});
        merge.times.push_back({p.time, p.stamp_us, TimeSource::PrimaryOnly, index, -1, false, 0});
    } else {
        const LoneOutcome outcome = lone_outcome(verdict, w.rules);
        merge.notes.push_back({PressNoteKind::PrimaryDouble,
                               index,
                               -1,
                               outcome.kept ? merged : -1,
                               verdict.gap_s,
                               {},
                               verdict.kind == LoneKind::Doubtful,
                               verdict.double_odds});
        if (outcome.kept) {
            merge.times.push_back({p.time, p.stamp_us, TimeSource::PrimaryOnly, index, -1,
                                   outcome.doubtful, verdict.double_odds});
        }
    }
}

void add_backup(const Walk& w, std::size_t j) {
    const auto& b = w.backup[j];
    const int index = static_cast<int>(j);
    TimeMerge& merge = w.merge;
    const std::int64_t on_primary = b.stamp_us + w.offset;
    const timer::ClockReading reading = reading_at(w.primary, on_primary).value_or(b.time);
    const int merged = static_cast<int>(merge.times.size());
    const PressVerdict& verdict = w.backup_verdicts[j];
    if (verdict.kind == LoneKind::Runner) {
        merge.notes.push_back({PressNoteKind::PrimaryMissed, -1, index, merged, 0, reading, false,
                               verdict.double_odds});
        merge.times.push_back({reading, on_primary, TimeSource::Backup, -1, index, false, 0});
        return;
    }
    const LoneOutcome outcome = lone_outcome(verdict, w.rules);
    merge.notes.push_back({PressNoteKind::BackupDouble, -1, index, outcome.kept ? merged : -1,
                           verdict.gap_s, reading, verdict.kind == LoneKind::Doubtful,
                           verdict.double_odds});
    if (outcome.kept) {
        merge.times.push_back({reading, on_primary, TimeSource::Backup, -1, index, outcome.doubtful,
                               verdict.double_odds});
    }
}

}  // namespace

TimeMerge merge_times(const std::vector<timer::StreamTime>& primary,
                      const std::vector<timer::StreamTime>* backup, std::int64_t coarse_offset_us,
                      const TimeMergeRules& rules) {
    TimeMerge merge;
    if (backup == nullptr || backup->empty() || primary.empty()) {
        for (std::size_t i = 0; i < primary.size(); ++i) {
            merge.times.push_back({primary[i].time, primary[i].stamp_us, TimeSource::PrimaryOnly,
                                   static_cast<int>(i), -1, false, 0});
        }
        if (backup != nullptr && primary.empty()) {
            // No primary clock to read the backup on: its own times, each told.
            for (std::size_t j = 0; j < backup->size(); ++j) {
                const auto& b = (*backup)[j];
                merge.notes.push_back({PressNoteKind::PrimaryMissed, -1, static_cast<int>(j),
                                       static_cast<int>(merge.times.size()), 0, b.time, false});
                merge.times.push_back(
                    {b.time, b.stamp_us, TimeSource::Backup, -1, static_cast<int>(j), false, 0});
            }
        }
        return merge;
    }

    const KnownPresses* known = rules.known;
    const std::vector<bool> judge;  // no doubles known: judged from the stamps
    const std::vector<bool>& primary_doubles = known != nullptr ? known->primary_doubles : judge;
    const std::vector<bool>& backup_doubles = known != nullptr ? known->backup_doubles : judge;
    const bool offset_known = known != nullptr && known->offset_us.has_value();
    std::int64_t offset =
        offset_known ? *known->offset_us : densest_offset(primary, *backup, coarse_offset_us);
    std::vector<std::int64_t> primary_stamps;
    for (const auto& p : primary) {
        primary_stamps.push_back(p.stamp_us);
    }
    std::vector<std::int64_t> backup_stamps;
    auto move_backup = [&] {
        backup_stamps.clear();
        for (const auto& b : *backup) {
            backup_stamps.push_back(b.stamp_us + offset);
        }
    };
    move_backup();
    Pairing pairing = align_by_distance(
        {primary_stamps, backup_stamps, kMatchToleranceUs, primary_doubles, backup_doubles});
    // Once more from the median of the pairs, which no stray pair moves, and
    // with a tolerance the timers' own difference sets; a press left alone
    // now weighs whether it is a double press.
    if (auto first = residuals(primary, *backup, pairing, offset); !first.empty()) {
        const std::int64_t centre = offset_known ? 0 : median_of(first);
        offset += centre;
        move_backup();
        const double spread_s = spread_of(first, centre);
        const auto tolerance =
            std::clamp(static_cast<std::int64_t>(kToleranceSpreads * spread_s * kMicrosPerSecond),
                       kNarrowestToleranceUs, kMatchToleranceUs);
        pairing = align_by_likelihood(
            {primary_stamps, backup_stamps, tolerance, primary_doubles, backup_doubles}, spread_s,
            gap_double_odds(primary_stamps, pairing.backup_of),
            gap_double_odds(backup_stamps, pairing.primary_of));
        merge.tolerance_s = stamp_seconds(tolerance);
    }
    merge.offset_us = offset;
    std::vector<std::int64_t> paired = residuals(primary, *backup, pairing, offset);
    if (!paired.empty()) {
        merge.spread_s = spread_of(paired, median_of(paired));
    }
    // A wide pair may be two runners; not one that a double's first press
    // took over, whose doubt is the lone press's.
    std::vector<double> one_runner = one_runner_odds(
        {primary_stamps, backup_stamps, pairing.backup_of, pairing.primary_of, primary_doubles},
        merge.spread_s);
    const std::vector<int> lined_up = pairing.backup_of;
    const auto primary_verdicts = judge_lone_presses(
        {primary_stamps, backup_stamps, pairing.backup_of, pairing.primary_of, primary_doubles},
        merge.spread_s);
    const auto backup_verdicts =
        judge_lone_presses({backup_stamps, primary_stamps, pairing.primary_of, pairing.backup_of,
                            backup_doubles, false},
                           merge.spread_s);
    merge.matched = static_cast<int>(residuals(primary, *backup, pairing, offset).size());
    const double differ_s = std::max(kDifferFloorS, kDifferSpreads * merge.spread_s);
    for (std::size_t k = 0; k < one_runner.size(); ++k) {
        if (pairing.backup_of[k] != lined_up[k]) {
            one_runner[k] = std::numeric_limits<double>::infinity();
        }
    }
    const Walk walk{merge,           primary, *backup,  pairing, primary_verdicts,
                    backup_verdicts, offset,  differ_s, rules,   one_runner};

    // Walk both streams in stamp order (on the primary's clock): a backup
    // press left alone comes before the pair that follows it.
    std::size_t i = 0;
    std::size_t j = 0;
    const std::size_t n = primary.size();
    const std::size_t m = backup->size();
    while (i < n || j < m) {
        bool backup_next = false;
        if (i >= n) {
            backup_next = true;
        } else if (j < m && pairing.primary_of[j] < 0) {
            backup_next =
                pairing.backup_of[i] >= 0 || (*backup)[j].stamp_us + offset < primary[i].stamp_us;
        }
        if (!backup_next) {
            add_primary(walk, i);
            if (pairing.backup_of[i] >= 0) {
                ++j;
            }
            ++i;
        } else {
            add_backup(walk, j);
            ++j;
        }
    }
    return merge;
}

}  // namespace talvorn::results
