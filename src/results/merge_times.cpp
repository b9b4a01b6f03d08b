// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_times.hpp"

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
// A key struck twice: the stream check's own bound.
constexpr std::int64_t kDoublePressUs = 350'000;
// A matched pair further apart than this many spreads is told, not just taken.
constexpr double kDifferSpreads = 5.0;
constexpr double kDifferFloorS = 0.2;
// The primary presses around a stamp that say where its race clock stood.
constexpr std::size_t kClockNeighbours = 11;

double seconds(std::int64_t micros) {
    return static_cast<double>(micros) / kMicrosPerSecond;
}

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
    return 1.4826 * seconds(median_of(deviations));
}

struct Pairing {
    std::vector<int> backup_of;   // per primary press: its backup press, -1 none
    std::vector<int> primary_of;  // per backup press: its primary press, -1 none
};

// The monotone pairing of the two streams with the least cost: a pair costs
// its difference in tolerances, a press left alone costs one.
Pairing align(const std::vector<timer::StreamTime>& primary,
              const std::vector<timer::StreamTime>& backup, std::int64_t offset,
              std::int64_t tolerance_us) {
    const std::size_t n = primary.size();
    const std::size_t m = backup.size();
    enum Move : std::uint8_t { Pair, SkipPrimary, SkipBackup };
    std::vector<std::uint8_t> moves((n + 1) * (m + 1), SkipPrimary);
    std::vector<double> previous(m + 1);
    std::vector<double> current(m + 1);
    for (std::size_t j = 0; j <= m; ++j) {
        previous[j] = static_cast<double>(j);
        moves[j] = SkipBackup;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<double>(i);
        moves[i * (m + 1)] = SkipPrimary;
        for (std::size_t j = 1; j <= m; ++j) {
            double best = previous[j] + 1.0;
            std::uint8_t move = SkipPrimary;
            if (current[j - 1] + 1.0 < best) {
                best = current[j - 1] + 1.0;
                move = SkipBackup;
            }
            const std::int64_t residual =
                primary[i - 1].stamp_us - (backup[j - 1].stamp_us + offset);
            const std::int64_t distance = residual < 0 ? -residual : residual;
            if (distance <= tolerance_us) {
                const double cost = previous[j - 1] + static_cast<double>(distance) /
                                                          static_cast<double>(tolerance_us);
                if (cost < best) {
                    best = cost;
                    move = Pair;
                }
            }
            current[j] = best;
            moves[i * (m + 1) + j] = move;
        }
        std::swap(previous, current);
    }
    Pairing pairing{std::vector<int>(n, -1), std::vector<int>(m, -1)};
    std::size_t i = n;
    std::size_t j = m;
    while (i > 0 || j > 0) {
        const std::uint8_t move = moves[i * (m + 1) + j];
        if (move == Pair) {
            pairing.backup_of[i - 1] = static_cast<int>(j - 1);
            pairing.primary_of[j - 1] = static_cast<int>(i - 1);
            --i;
            --j;
        } else if (move == SkipPrimary) {
            --i;
        } else {
            --j;
        }
    }
    return pairing;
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

// A double press's first press is the runner's: when the backup's press was
// paired with the second, it goes to the first, and the second is left alone.
void keep_first_of_doubles(const std::vector<timer::StreamTime>& primary, Pairing& pairing) {
    for (std::size_t i = 0; i + 1 < primary.size(); ++i) {
        const int partner = pairing.backup_of[i + 1];
        if (pairing.backup_of[i] < 0 && partner >= 0 &&
            primary[i + 1].stamp_us - primary[i].stamp_us < kDoublePressUs &&
            (i == 0 || pairing.backup_of[i - 1] >= 0 ||
             primary[i].stamp_us - primary[i - 1].stamp_us >= kDoublePressUs)) {
            pairing.backup_of[i] = partner;
            pairing.backup_of[i + 1] = -1;
            pairing.primary_of[static_cast<std::size_t>(partner)] = static_cast<int>(i);
        }
    }
}

// The gap from a press to a neighbour of its own stream that the other timer
// also has, when under a double press's; none otherwise.
std::optional<std::int64_t> double_gap(const std::vector<timer::StreamTime>& stream,
                                       const std::vector<int>& partner, std::size_t index) {
    std::optional<std::int64_t> gap;
    if (index > 0 && partner[index - 1] >= 0) {
        gap = stream[index].stamp_us - stream[index - 1].stamp_us;
    }
    if (index + 1 < stream.size() && partner[index + 1] >= 0) {
        const std::int64_t after = stream[index + 1].stamp_us - stream[index].stamp_us;
        if (!gap || after < *gap) {
            gap = after;
        }
    }
    if (gap && *gap < kDoublePressUs) {
        return gap;
    }
    return std::nullopt;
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

void add_primary(TimeMerge& merge, const std::vector<timer::StreamTime>& primary,
                 const std::vector<timer::StreamTime>& backup, const Pairing& pairing,
                 std::size_t i, std::int64_t offset, double differ_s, const TimeMergeRules& rules) {
    const auto& p = primary[i];
    const int index = static_cast<int>(i);
    const int merged = static_cast<int>(merge.times.size());
    if (const int partner = pairing.backup_of[i]; partner >= 0) {
        const auto& b = backup[static_cast<std::size_t>(partner)];
        merge.times.push_back({p.time, p.stamp_us, TimeSource::Both, index, partner, false});
        const double difference = seconds(p.stamp_us - (b.stamp_us + offset));
        if (std::abs(difference) > differ_s) {
            merge.notes.push_back({PressNoteKind::TimesDiffer, index, partner, merged, difference,
                                   reading_at(primary, b.stamp_us + offset).value_or(b.time)});
        }
    } else if (auto gap = double_gap(primary, pairing.backup_of, i)) {
        merge.notes.push_back({PressNoteKind::PrimaryDouble,
                               index,
                               -1,
                               rules.keep_doubtful ? merged : -1,
                               seconds(*gap),
                               {}});
        if (rules.keep_doubtful) {
            merge.times.push_back({p.time, p.stamp_us, TimeSource::PrimaryOnly, index, -1, true});
        }
    } else {
        merge.notes.push_back({PressNoteKind::BackupMissed, index, -1, merged, 0, {}});
        merge.times.push_back({p.time, p.stamp_us, TimeSource::PrimaryOnly, index, -1, false});
    }
}

void add_backup(TimeMerge& merge, const std::vector<timer::StreamTime>& primary,
                const std::vector<timer::StreamTime>& backup, const Pairing& pairing, std::size_t j,
                std::int64_t offset, const TimeMergeRules& rules) {
    const auto& b = backup[j];
    const int index = static_cast<int>(j);
    const std::int64_t on_primary = b.stamp_us + offset;
    const timer::ClockReading reading = reading_at(primary, on_primary).value_or(b.time);
    const int merged = static_cast<int>(merge.times.size());
    if (auto gap = double_gap(backup, pairing.primary_of, j)) {
        merge.notes.push_back({PressNoteKind::BackupDouble, -1, index,
                               rules.keep_doubtful ? merged : -1, seconds(*gap), reading});
        if (rules.keep_doubtful) {
            merge.times.push_back({reading, on_primary, TimeSource::Backup, -1, index, true});
        }
    } else {
        merge.notes.push_back({PressNoteKind::PrimaryMissed, -1, index, merged, 0, reading});
        merge.times.push_back({reading, on_primary, TimeSource::Backup, -1, index, false});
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
                                   static_cast<int>(i), -1, false});
        }
        if (backup != nullptr && primary.empty()) {
            // No primary clock to read the backup on: its own times, each told.
            for (std::size_t j = 0; j < backup->size(); ++j) {
                const auto& b = (*backup)[j];
                merge.notes.push_back({PressNoteKind::PrimaryMissed, -1, static_cast<int>(j),
                                       static_cast<int>(merge.times.size()), 0, b.time});
                merge.times.push_back(
                    {b.time, b.stamp_us, TimeSource::Backup, -1, static_cast<int>(j), false});
            }
        }
        return merge;
    }

    std::int64_t offset = densest_offset(primary, *backup, coarse_offset_us);
    Pairing pairing = align(primary, *backup, offset, kMatchToleranceUs);
    // Once more from the median of the pairs, which no stray pair moves, and
    // with a tolerance the timers' own difference sets.
    if (auto first = residuals(primary, *backup, pairing, offset); !first.empty()) {
        const std::int64_t centre = median_of(first);
        offset += centre;
        const double spread_s = spread_of(first, centre);
        const auto tolerance =
            std::clamp(static_cast<std::int64_t>(kToleranceSpreads * spread_s * kMicrosPerSecond),
                       kNarrowestToleranceUs, kMatchToleranceUs);
        pairing = align(primary, *backup, offset, tolerance);
        merge.tolerance_s = seconds(tolerance);
    }
    keep_first_of_doubles(primary, pairing);
    merge.offset_us = offset;
    std::vector<std::int64_t> paired = residuals(primary, *backup, pairing, offset);
    merge.matched = static_cast<int>(paired.size());
    if (!paired.empty()) {
        merge.spread_s = spread_of(paired, median_of(paired));
    }
    const double differ_s = std::max(kDifferFloorS, kDifferSpreads * merge.spread_s);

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
            add_primary(merge, primary, *backup, pairing, i, offset, differ_s, rules);
            if (pairing.backup_of[i] >= 0) {
                ++j;
            }
            ++i;
        } else {
            add_backup(merge, primary, *backup, pairing, j, offset, rules);
            ++j;
        }
    }
    return merge;
}

}  // namespace talvorn::results
