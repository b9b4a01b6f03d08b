// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_kinds.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace talvorn::timer {
namespace {

// A key struck twice, a mouse button clicked twice: far quicker than a runner
// after a runner or a hand finding the next bib on the grid.
constexpr double kDoublePressS = 0.35;
constexpr double kBunchS = 1.0;  // below this a second SPACE may still be a runner
constexpr double kDoubleClickS = 0.4;
constexpr double kBunchShare = 0.2;  // a double press is this much closer than the gaps around it
// A wrong bib put right: the right one comes within this of the wrong one,
// and later than the hand's pace alone would make it.
// On a cell beside it the wrong one is plain; anywhere else on the grid it
// must come sooner to look like one.
constexpr double kPutRightS = 2.0;
constexpr double kSoonPutRightS = 1.5;
constexpr double kSlowerThanPaceS = 0.25;

// Seconds from the entry before `index` (and after it, when `both`): the
// smaller of the two.
template <typename Entry>
std::optional<double> nearest_gap_s(const std::vector<Entry>& entries, int index, bool both) {
    std::optional<double> gap;
    const auto i = static_cast<std::size_t>(index);
    if (i > 0) {
        gap = stamp_seconds(entries[i].stamp_us - entries[i - 1].stamp_us);
    }
    if (both && i + 1 < entries.size()) {
        const double next = stamp_seconds(entries[i + 1].stamp_us - entries[i].stamp_us);
        gap = gap ? std::min(*gap, next) : next;
    }
    return gap;
}

// The click after `bib` puts it right: soon after, on a cell beside it. A
// wrong bib anywhere else on the grid, put right as soon, leaves what a
// missed SPACE leaves, and is named with that as its look-alike.
bool put_right_by_next(const RaceStreams& s, int bib) {
    const auto j = static_cast<std::size_t>(bib);
    if (j + 1 >= s.bibs.size()) {
        return false;
    }
    const StreamBib& next = s.bibs[j + 1];
    const double gap = stamp_seconds(next.stamp_us - s.bibs[j].stamp_us);
    return gap >= kDoubleClickS && gap < kPutRightS &&
           neighbouring_cells(s.bibs[j].cell, next.cell);
}

bool soon_put_right(const RaceStreams& s, const OperatorModel& model, int bib) {
    const auto j = static_cast<std::size_t>(bib);
    if (j + 1 >= s.bibs.size()) {
        return false;
    }
    const double gap = stamp_seconds(s.bibs[j + 1].stamp_us - s.bibs[j].stamp_us);
    return gap < kSoonPutRightS && gap > model.service_s + kSlowerThanPaceS;
}

}  // namespace

bool stray_before(const RaceStreams& s, int bib) {
    return bib > 0 && put_right_by_next(s, bib - 1);
}

// A double press stands out only when the SPACEs before and after the pair
// are far further off than the pair's own gap: inside a bunch it cannot be
// told from a runner.
void classify_lone_time(const RaceStreams& s, int i, Finding& f) {
    const auto gap_at = [&s](int k) {
        return k >= 1 && k < static_cast<int>(s.times.size())
                   ? stamp_seconds(s.times[static_cast<std::size_t>(k)].stamp_us -
                                   s.times[static_cast<std::size_t>(k - 1)].stamp_us)
                   : std::numeric_limits<double>::infinity();
    };
    f.neighbour_gap_s = nearest_gap_s(s.times, i, true);
    const double gap = f.neighbour_gap_s.value_or(std::numeric_limits<double>::infinity());
    const int second = gap_at(i) <= gap_at(i + 1) ? i : i + 1;  // the pair's second SPACE
    const double around = std::min(gap_at(second - 1), gap_at(second + 1));
    const bool much_closer = gap < kBunchShare * around;
    if ((gap < kDoublePressS && much_closer) || s.bibs_on_grid == 0) {
        f.kind = SlipKind::ExtraTime;
    } else if (gap < kBunchS) {
        // A bunch finish looks like a double press: keep the time.
        f.kind = SlipKind::MissingBib;
        f.alternative = SlipKind::ExtraTime;
    } else {
        f.kind = SlipKind::MissingBib;
    }
}

void classify_lone_bib(const RaceStreams& s, const OperatorModel& model, int j, Finding& f) {
    f.neighbour_gap_s = nearest_gap_s(s.bibs, j, true);
    const double gap = f.neighbour_gap_s.value_or(std::numeric_limits<double>::infinity());
    if (gap < kDoubleClickS) {
        f.kind = SlipKind::ExtraBib;
    } else if (put_right_by_next(s, j)) {
        f.kind = SlipKind::ExtraBib;
    } else if (soon_put_right(s, model, j)) {
        f.kind = SlipKind::MissingTime;
        f.alternative = SlipKind::ExtraBib;
    } else if (gap < model.service_s + kSlowerThanPaceS) {
        // Clicked at the hand's full pace: a runner close behind, or the same
        // bib's neighbour clicked by a slip; nothing tells them apart.
        f.kind = SlipKind::MissingTime;
        f.alternative = SlipKind::ExtraBib;
    } else {
        f.kind = SlipKind::MissingTime;
    }
}

std::optional<double> paired_lag_beside(const RaceStreams& s, const std::vector<AlignedStep>& steps,
                                        std::size_t from, int direction) {
    for (auto k = static_cast<std::ptrdiff_t>(from) + direction;
         k >= 0 && k < static_cast<std::ptrdiff_t>(steps.size()); k += direction) {
        const AlignedStep& step = steps[static_cast<std::size_t>(k)];
        if (step.time >= 0 && step.bib >= 0) {
            return stamp_seconds(s.bibs[static_cast<std::size_t>(step.bib)].stamp_us -
                                 s.times[static_cast<std::size_t>(step.time)].stamp_us);
        }
    }
    return std::nullopt;
}

}  // namespace talvorn::timer
