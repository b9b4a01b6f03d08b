// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

#include "results/crew_merger.hpp"
#include "results/merge_chute_lineup.hpp"
#include "timer/journal/journal_text.hpp"

namespace talvorn::results {

namespace {

// The share of entries the recorder was free for above which the chute kept up.
constexpr double kKeptUpShare = 0.5;
// A bib the check finds missing this near one the queue let by is that one.
constexpr std::ptrdiff_t kAgreeingSteps = 3;
// A time the check finds without a bib this near a doubtful press the
// line-up took in may be that press, a double kept because the count agreed.
constexpr int kDoubtfulNearSteps = 3;
// A finding the check is not sure of, but surer than this (in its support's
// log-likelihood units), is told though the line-up stands: the chute's lag
// climbing and draining in a queue gives the check findings up to about 6,
// a runner both timers missed with a double kept or a bib let by about 12.
constexpr double kToldSupport = 8;

}  // namespace

bool Merger::chute_only() const {
    return !bib_sources_.empty() &&
           std::all_of(bib_sources_.begin(), bib_sources_.end(),
                       [](const Station* s) { return s->role == StationRole::Bibs; });
}

bool Merger::pair_by_place_when_counts_agree() {
    if (!chute_only()) {
        return false;
    }
    std::vector<std::size_t> doubtful;
    for (std::size_t k = 0; k < times_.times.size(); ++k) {
        if (times_.times[k].doubtful) {
            doubtful.push_back(k);
        }
    }
    const std::size_t bibs = streams_.bibs.size();
    // Fewer bibs than times: the chute let runners by unentered, or some of
    // the doubtful presses are doubles, and its queue weighs the two and says
    // where (a service for each runner, entered or not). More bibs than
    // times: the timers missed runners, and the queue says where too.
    const std::size_t sure = times_.times.size() - doubtful.size();
    ChuteGaps gaps;
    gaps.times_without_bibs = bibs < times_.times.size();
    gaps.bibs_without_times = bibs > times_.times.size();
    std::set<int> entered;
    for (const auto& b : streams_.bibs) {
        if (b.bib != timer::kUnknownRunnerBib && !entered.insert(b.bib).second) {
            return false;  // a bib twice: one of its places is not its own
        }
    }
    if (doubtful.empty() && !gaps.times_without_bibs && !gaps.bibs_without_times) {
        included_.assign(times_.times.size(), true);
        fill_time_stream();
        start_check_edits(edits_, {});
        edits_.check.steps = recorded_steps(streams_);
        // Counts that agree with nothing in doubt may still agree by chance
        // (a runner both timers missed, and a bib the chute let by).
        if (check_the_chute_lineup() == LineupCheck::Overruled) {
            untold_.clear();
            start_check_edits(edits_, {});
            return false;
        }
        return true;
    }
    // Which doubtful presses are the runners the count asks for: the
    // chute's queue says where it can.
    const std::vector<bool> before = included_;
    line_up_every_bib_with_chute(gaps);
    // Fewer bibs than sure times leaves the count no choice.
    if (bibs < sure || gaps.bibs_without_times) {
        return true;
    }
    switch (check_the_chute_lineup()) {
        case LineupCheck::Stands:
            return true;
        case LineupCheck::Overruled:
            untold_.clear();
            chute_lineup_ = false;
            start_check_edits(edits_, {});
            included_ = before;
            return false;
        case LineupCheck::CountByChance:
            // The queue weighs the runner missed and the double together;
            // should it still find no runner missed, the check's doubt is told.
            gaps.bibs_without_times = true;
            line_up_every_bib_with_chute(gaps);
            if (std::any_of(edits_.check.findings.begin(), edits_.check.findings.end(),
                            [](const timer::Finding& f) {
                                return f.kind == timer::SlipKind::MissingTime;
                            })) {
                untold_.clear();
            }
            return true;
    }
    return true;
}

Merger::LineupCheck Merger::check_the_chute_lineup() {
    std::vector<bool> chosen(times_.times.size(), true);
    std::vector<int> let_by;  // merged times the line-up left without a bib
    for (const auto& f : edits_.check.findings) {
        const int t = edits_.check.steps[static_cast<std::size_t>(f.step)].time;
        if (t < 0) {
            continue;
        }
        const int merged = merged_of_stream_[static_cast<std::size_t>(t)];
        if (f.kind == timer::SlipKind::ExtraTime) {
            chosen[static_cast<std::size_t>(merged)] = false;
        } else if (f.kind == timer::SlipKind::MissingBib) {
            let_by.push_back(merged);
        }
    }
    included_ = chosen;
    fill_time_stream();
    const timer::StreamCheck check = timer::check_streams(streams_);
    // The check finding a bib missing near one the queue let by agrees with
    // it: the check's lag wanders too much to say the very place.
    auto agrees = [&](const timer::Finding& f) {
        const int t = check.steps[static_cast<std::size_t>(f.step)].time;
        if (f.kind != timer::SlipKind::MissingBib || t < 0) {
            return false;
        }
        const auto at = static_cast<std::ptrdiff_t>(t);
        return std::any_of(let_by.begin(), let_by.end(), [&](int merged) {
            const auto rank =
                std::find(merged_of_stream_.begin(), merged_of_stream_.end(), merged) -
                merged_of_stream_.begin();
            return std::abs(rank - at) <= kAgreeingSteps;
        });
    };
    // What the line-up does not mend is told, whatever comes of it.
    untold_.clear();
    for (const timer::Finding& f : check.findings) {
        if (!agrees(f) && f.support >= kToldSupport) {
            untold_.push_back(untold_finding(f, check));
        }
    }
    const bool by_chance = count_agrees_by_chance(check);
    included_.assign(times_.times.size(), true);
    fill_time_stream();
    // Where the recorder mostly kept up, the check's model of one hand holds
    // and any finding overrules the count; where the chute queued, only a
    // sure one does.
    const bool kept_up = free_share(streams_.bibs) >= kKeptUpShare;
    if (std::any_of(check.findings.begin(), check.findings.end(),
                    [&](const timer::Finding& f) { return (f.sure || kept_up) && !agrees(f); })) {
        return LineupCheck::Overruled;
    }
    return by_chance ? LineupCheck::CountByChance : LineupCheck::Stands;
}

UntoldFinding Merger::untold_finding(const timer::Finding& f,
                                     const timer::StreamCheck& check) const {
    UntoldFinding u;
    u.kind = f.kind;
    u.other_places = f.other_places;
    const auto& step = check.steps[static_cast<std::size_t>(f.step)];
    if (step.time >= 0) {
        u.merged_time = merged_of_stream_[static_cast<std::size_t>(step.time)];
        u.recorded =
            "time " + timer::reading_text(streams_.times[static_cast<std::size_t>(step.time)].time);
    }
    if (step.bib >= 0) {
        u.bib = step.bib;
        u.recorded += (u.recorded.empty() ? "" : "; ") + std::string("bib ") +
                      bib_words(streams_.bibs[static_cast<std::size_t>(step.bib)].bib);
    }
    u.place = f.place;
    return u;
}

bool Merger::count_agrees_by_chance(const timer::StreamCheck& check) const {
    auto doubtful_taken_in_near = [&](int t) {
        for (int k = std::max(0, t - kDoubtfulNearSteps);
             k <= t + kDoubtfulNearSteps && k < static_cast<int>(merged_of_stream_.size()); ++k) {
            if (stream_time(k).doubtful) {
                return true;
            }
        }
        return false;
    };
    bool bib_without_time = false;
    bool doubtful_time_without_bib = false;
    for (const timer::Finding& f : check.findings) {
        const auto& step = check.steps[static_cast<std::size_t>(f.step)];
        bib_without_time = bib_without_time || f.kind == timer::SlipKind::MissingTime;
        doubtful_time_without_bib =
            doubtful_time_without_bib || (f.kind == timer::SlipKind::MissingBib && step.time >= 0 &&
                                          doubtful_taken_in_near(step.time));
    }
    return bib_without_time && doubtful_time_without_bib;
}

void Merger::line_up_every_bib_with_chute(ChuteGaps gaps) {
    included_.assign(times_.times.size(), true);
    fill_time_stream();
    std::vector<ChuteTime> times;
    for (const MergedTime& t : times_.times) {
        times.push_back({t.stamp_us, t.doubtful, t.double_odds});
    }
    const ChuteLineup lineup =
        line_up_every_bib(times, streams_.bibs, known_ != nullptr ? &known_->chute : nullptr, gaps);
    start_check_edits(edits_, {});
    edits_.check.steps = lineup.steps;
    chute_lineup_ = true;
    // A doubtful press left out is dropped as an extra time; what was
    // chosen is told with the press.
    for (const int step : lineup.missed) {
        timer::Finding f;
        f.step = step;
        f.kind = timer::SlipKind::MissingBib;
        edits_.check.findings.push_back(f);
    }
    for (const int step : lineup.without_time) {
        timer::Finding f;
        f.step = step;
        f.kind = timer::SlipKind::MissingTime;
        edits_.check.findings.push_back(f);
    }
    for (const ChuteChoice& c : lineup.choices) {
        if (!c.taken_in) {
            timer::Finding f;
            f.step = c.step;
            f.kind = timer::SlipKind::ExtraTime;
            edits_.check.findings.push_back(f);
        }
    }
    std::sort(edits_.check.findings.begin(), edits_.check.findings.end(),
              [](const timer::Finding& a, const timer::Finding& b) { return a.step < b.step; });
}

std::pair<int, int> Merger::places_in_doubt(int step) const {
    std::vector<ChuteTime> times;
    for (const auto& t : streams_.times) {
        times.push_back({t.stamp_us, false, 0});
    }
    std::vector<bool> left_out(edits_.check.steps.size(), false);
    for (const auto& f : edits_.check.findings) {
        left_out[static_cast<std::size_t>(f.step)] =
            f.kind == timer::SlipKind::ExtraTime || f.kind == timer::SlipKind::ExtraBib;
    }
    const auto [first, last] =
        missed_bib_doubt(times, streams_.bibs, edits_.check.steps, left_out, step);
    return {place_of_step_[static_cast<std::size_t>(first)],
            place_of_step_[static_cast<std::size_t>(last)]};
}

bool Merger::take_in_doubtful_presses_near_missing_times() {
    constexpr int kNear = 12;
    bool taken = false;
    const auto last_step = static_cast<int>(edits_.check.steps.size()) - 1;
    auto stamp_near = [&](int from, int step_by) -> std::optional<std::int64_t> {
        for (int k = from; k >= 0 && k <= last_step; k += step_by) {
            if (const int t = edits_.check.steps[static_cast<std::size_t>(k)].time; t >= 0) {
                return stream_time(t).stamp_us;
            }
        }
        return std::nullopt;
    };
    for (const timer::Finding& f : edits_.check.findings) {
        if (f.kind != timer::SlipKind::MissingTime || streams_.times.empty()) {
            continue;
        }
        const std::int64_t low = stamp_near(std::max(0, f.step - kNear), -1)
                                     .value_or(std::numeric_limits<std::int64_t>::min());
        const std::int64_t high = stamp_near(std::min(last_step, f.step + kNear), 1)
                                      .value_or(std::numeric_limits<std::int64_t>::max());
        const std::int64_t here =
            stamp_near(f.step, 1).value_or(stamp_near(f.step, -1).value_or(0));
        std::optional<std::size_t> nearest;
        for (std::size_t k = 0; k < times_.times.size(); ++k) {
            const auto& t = times_.times[k];
            if (included_[k] || !t.doubtful || t.stamp_us < low || t.stamp_us > high) {
                continue;
            }
            if (!nearest ||
                std::abs(t.stamp_us - here) < std::abs(times_.times[*nearest].stamp_us - here)) {
                nearest = k;
            }
        }
        if (nearest) {
            included_[*nearest] = true;
            taken = true;
        }
    }
    return taken;
}

}  // namespace talvorn::results
