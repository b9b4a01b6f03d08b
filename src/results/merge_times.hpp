// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "timer/archive/stream_check.hpp"

namespace talvorn::results {

// Two timers' SPACE streams merged onto the primary's clock. The backup's
// stamps are moved onto the primary's monotonic clock by an offset the
// streams themselves give: the densest lot of press differences, then the
// median difference of the presses that line up.
enum class TimeSource {
    Both,         // pressed on both timers: the primary's time
    PrimaryOnly,  // the backup has no press here
    Backup,       // the primary missed it: the backup's press on the primary's clock
};

struct MergedTime {
    timer::ClockReading time{};  // on the primary's race clock
    std::int64_t stamp_us = 0;   // on the primary's monotonic clock
    TimeSource source = TimeSource::Both;
    int primary = -1;  // index into the primary's times, -1 none
    int backup = -1;   // index into the backup's times, -1 none
    // A press the stamps cannot tell from no runner of its own: a press of
    // one timer alone (a double, or two runners that close with one missed
    // by the other timer), or the backup's press of a pair further apart
    // than two hands usually are (one runner, or two with each timer
    // missing one).
    bool doubtful = false;
    double double_odds = 0;  // how much likelier no runner of its own than a runner
};

enum class PressNoteKind {
    BackupMissed,   // a primary press the backup does not have
    PrimaryMissed,  // a backup press the primary does not have: its time filled
    PrimaryDouble,  // a primary press alone, a double press's gap from its neighbour
    BackupDouble,   // a backup press alone, a double press's gap from its neighbour
    TimesDiffer,    // pressed on both, further apart than the timers' usual difference
    // Pressed on both so far apart that it may be two runners, each timer
    // missing one: the backup's press, on the primary's clock, is the
    // second runner's time (`merged`) should the bibs show one.
    PairSplit,
};

struct PressNote {
    PressNoteKind kind = PressNoteKind::BackupMissed;
    int primary = -1;  // index into the primary's times
    int backup = -1;   // index into the backup's times
    int merged = -1;   // index into TimeMerge::times, -1 when the press was left out
    // For a double: from the neighbour it doubles; for TimesDiffer and
    // PairSplit: the difference.
    double gap_s = 0;
    timer::ClockReading backup_on_primary{};  // the backup's press read on the primary's clock
    // A double of PrimaryDouble or BackupDouble the stamps could not tell
    // from a runner, or a PairSplit: left to the bibs, or without bibs kept
    // or left out by which is likelier.
    bool doubtful = false;
    double double_odds = 0;  // how much likelier a double (or one runner) than a runner
};

struct TimeMerge {
    std::vector<MergedTime> times;          // in stamp order
    std::vector<PressNote> notes;           // in the order of the merged times
    std::optional<std::int64_t> offset_us;  // backup stamp + offset = primary stamp
    int matched = 0;                        // presses both timers have
    double spread_s = 0;                    // how far the matched presses' differences wander
    double tolerance_s = 0.5;               // the furthest apart two presses of one runner may be
};

// What is known instead of read from the stamps: for measuring how far the
// stamps themselves let the merge go.
struct KnownPresses {
    std::optional<std::int64_t> offset_us;  // backup stamp + offset = primary stamp
    std::vector<bool> primary_doubles;      // per primary press: a key struck twice
    std::vector<bool> backup_doubles;       // per backup press
};

struct TimeMergeRules {
    // Doubtful presses (see MergedTime) are kept for a later check to judge;
    // without one, each is kept or left out by which is likelier.
    bool keep_doubtful = false;
    const KnownPresses* known = nullptr;
};

// `coarse_offset_us` (from the two machines' wall clocks) only breaks a tie
// between equally dense offsets. Without a backup the primary's times stand.
TimeMerge merge_times(const std::vector<timer::StreamTime>& primary,
                      const std::vector<timer::StreamTime>* backup, std::int64_t coarse_offset_us,
                      const TimeMergeRules& rules);

// A stamp of the primary's monotonic clock read on its race clock, truncated
// to the tenth as the timer reads it, from the primary presses nearest it (so
// a clock set during the race is followed); none when the primary has none.
std::optional<timer::ClockReading> reading_at(const std::vector<timer::StreamTime>& primary,
                                              std::int64_t stamp_us);

}  // namespace talvorn::results
