// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "timer/archive/stream_check_followup.hpp"
#include "timer/archive/stream_check_kinds.hpp"
#include "timer/archive/stream_check_lineup.hpp"
#include "timer/archive/stream_check_model.hpp"
#include "timer/archive/stream_check_support.hpp"

namespace talvorn::timer {
namespace {

// An edit's price in the pair costs' unit (natural log of likelihood): a
// slip is about as likely as one entry in a few thousand. A key or a button
// pressed twice in a moment is likelier to be a slip than a runner.
constexpr double kEditCost = 7.5;
constexpr double kDoublePressS = 0.35;
constexpr double kDoubleClickS = 0.4;
constexpr double kDoubleHint = 1.5;
constexpr double kStrayClickS = 2.0;
constexpr double kStrayHint = 3.0;
// Line-ups from each start: the model from the pairs, then the pairs from
// the model, until they settle. A start whose first refined line-up explains
// the race this much worse than a start already settled does not catch up.
constexpr int kRefinements = 3;
constexpr double kHopelessBy = 100;
// The share of lags below the first idea taken from their low end, over
// the race, and over a stretch of this many entries either side of each.
constexpr double kLowLagShare = 0.02;
constexpr std::size_t kLowStretch = 40;
constexpr double kLowStretchShare = 0.1;
// How much better the edited line-up must explain the race for a repair to
// be trusted: chosen on simulated races so that sound ones are almost never
// flagged (they hold no edit that parts the streams for good). A parting
// edit is called for by the streams' lengths and its place is judged by
// the place odds below, so a little support is enough: from 1, a repair
// mends more pairs than it moves.
constexpr SureSupport kSureSupport{1.0, 20.0};
// And how likely its place must be to stand within one of the slip: more
// likely than not (log odds 0).
constexpr double kPlaceOdds = 0.0;
// An operator slips a few times in a race, not at every fifteenth entry:
// beyond that the streams do not belong together, or the model does not
// fit the hand, and the findings are a cascade, not slips.
constexpr int kFewestCascade = 8;
constexpr int kEntriesPerSlip = 15;

double lag_s(const RaceStreams& s, int time, int bib) {
    return stamp_seconds(s.bibs[static_cast<std::size_t>(bib)].stamp_us -
                         s.times[static_cast<std::size_t>(time)].stamp_us);
}

double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Before anything is lined up: the lags of every time against the bibs a few
// slots either side. The true pairs crowd around the operator's own lag while
// the shifted ones scatter by the gaps between runners, so the narrowest
// window that holds half as many lags as there are pairs sits on the true lag.
double first_guess(const RaceStreams& s) {
    const int n = static_cast<int>(s.times.size());
    const int m = static_cast<int>(s.bibs.size());
    std::vector<double> lags;
    for (int i = 0; i < n; ++i) {
        for (int j = std::max(0, i - 2); j <= std::min(m - 1, i + 2); ++j) {
            lags.push_back(lag_s(s, i, j));
        }
    }
    if (lags.empty()) {
        return 0;
    }
    std::sort(lags.begin(), lags.end());
    const std::size_t window =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::min(n, m) / 2), 1, lags.size());
    std::size_t best = 0;
    for (std::size_t k = 0; k + window <= lags.size(); ++k) {
        if (lags[k + window - 1] - lags[k] < lags[best + window - 1] - lags[best]) {
            best = k;
        }
    }
    return lags[best + window / 2];
}

// The median lag of the times against the bibs `offset` slots on.
std::optional<double> offset_lag(const RaceStreams& s, int offset) {
    std::vector<double> lags;
    const int n = static_cast<int>(s.times.size());
    const int m = static_cast<int>(s.bibs.size());
    for (int i = std::max(0, -offset); i < n && i + offset < m; ++i) {
        lags.push_back(lag_s(s, i, i + offset));
    }
    return lags.empty() ? std::nullopt : std::optional<double>(median_of(lags));
}

// The low end of the lags as recorded. A queued hand only makes a lag
// longer, and in the dense middle of a race most clicks wait on it, so the
// middle of the lags stands above the baseline; the free clicks' lags, the
// baseline's own, are at the low end.
double low_lag(const RaceStreams& s) {
    std::vector<double> lags;
    const std::size_t n = std::min(s.times.size(), s.bibs.size());
    for (std::size_t i = 0; i < n; ++i) {
        lags.push_back(lag_s(s, static_cast<int>(i), static_cast<int>(i)));
    }
    if (lags.empty()) {
        return 0;
    }
    std::sort(lags.begin(), lags.end());
    return lags[static_cast<std::size_t>(kLowLagShare * static_cast<double>(lags.size() - 1))];
}

// The same about each click: the low end of the recorded lags within a
// stretch of the race either side of it, a first idea of a baseline that
// drifts.
std::vector<double> low_lags_along(const RaceStreams& s) {
    const std::size_t n = std::min(s.times.size(), s.bibs.size());
    std::vector<double> lags;
    for (std::size_t i = 0; i < n; ++i) {
        lags.push_back(lag_s(s, static_cast<int>(i), static_cast<int>(i)));
    }
    std::vector<double> out(s.bibs.size(), 0);
    std::vector<double> window;
    for (std::size_t j = 0; j < out.size() && n > 0; ++j) {
        const std::size_t at = std::min(j, n - 1);
        const std::size_t first = at > kLowStretch ? at - kLowStretch : 0;
        const std::size_t end = std::min(n, at + kLowStretch + 1);
        window.assign(lags.begin() + static_cast<std::ptrdiff_t>(first),
                      lags.begin() + static_cast<std::ptrdiff_t>(end));
        const auto k =
            static_cast<std::ptrdiff_t>(kLowStretchShare * static_cast<double>(window.size() - 1));
        std::nth_element(window.begin(), window.begin() + k, window.end());
        out[j] = window[static_cast<std::size_t>(k)];
    }
    return out;
}

// A click on a cell beside the one clicked just before or after it, within
// a second or two: a hand that slipped, likelier than a runner.
bool beside_its_neighbour(const RaceStreams& s, std::size_t j) {
    const auto close_beside = [&s, j](std::size_t k) {
        const StreamBib& a = s.bibs[j];
        const StreamBib& b = s.bibs[k];
        return std::fabs(stamp_seconds(a.stamp_us - b.stamp_us)) < kStrayClickS &&
               neighbouring_cells(a.cell, b.cell);
    };
    return (j > 0 && close_beside(j - 1)) || (j + 1 < s.bibs.size() && close_beside(j + 1));
}

EditCosts edit_costs(const RaceStreams& s, const StreamSeconds& secs) {
    EditCosts edits;
    for (std::size_t i = 0; i < secs.time_s.size(); ++i) {
        const bool double_press = i > 0 && secs.time_s[i] - secs.time_s[i - 1] < kDoublePressS;
        edits.lone_time.push_back(kEditCost - (double_press ? kDoubleHint : 0));
    }
    for (std::size_t j = 0; j < secs.click_s.size(); ++j) {
        const bool double_click = j > 0 && secs.click_s[j] - secs.click_s[j - 1] < kDoubleClickS;
        edits.lone_bib.push_back(kEditCost - (double_click ? kDoubleHint : 0) -
                                 (beside_its_neighbour(s, j) ? kStrayHint : 0));
    }
    return edits;
}

bool same_steps(const std::vector<AlignedStep>& a, const std::vector<AlignedStep>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AlignedStep& x, const AlignedStep& y) {
                          return x.time == y.time && x.bib == y.bib;
                      });
}

// The model and the line-up from one first idea of the lag, each made from
// the other in turn. Once a start's line-up is one another start already
// reached, the rest follows from it alone: that start has nothing new to
// show, and is left (none); so is one already far worse than `to_beat`.
std::optional<LinedUp> line_up_from(const RaceStreams& s, const StreamSeconds& secs,
                                    const EditCosts& edits, const std::vector<double>& lag,
                                    const OperatorKnowledge* known, AlignTable& table,
                                    std::vector<std::vector<AlignedStep>>& reached,
                                    double to_beat) {
    LinedUp out;
    out.model = first_model(s, secs, lag, known);
    out.alignment = align(secs, out.model, edits, table);
    for (int k = 0; k < kRefinements; ++k) {
        OperatorModel model = refined_model(secs, out.alignment.steps, out.model, known);
        Alignment alignment = align(secs, model, edits, table);
        out.model = std::move(model);
        out.alignment = std::move(alignment);
        if (k == 0) {
            for (const std::vector<AlignedStep>& steps : reached) {
                if (same_steps(steps, out.alignment.steps)) {
                    return std::nullopt;
                }
            }
            reached.push_back(out.alignment.steps);
            if (out.alignment.cost > to_beat + kHopelessBy) {
                return std::nullopt;
            }
        }
    }
    return out;
}

// Where two entries of one stream could each be the one left alone, the
// slip is the one the hand or the finger could not have made: the second of
// a double press or a double click, the first of a wrong bib put right at
// once on the cell beside it.
void move_to_slip(const RaceStreams& s, const StreamSeconds& secs, std::vector<AlignedStep>& steps,
                  std::vector<int>& excursion_of) {
    for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
        AlignedStep& lone = steps[k];
        AlignedStep& next = steps[k + 1];
        if (lone.bib >= 0 && lone.time < 0 && next.time >= 0 && next.bib == lone.bib + 1 &&
            secs.click_s[static_cast<std::size_t>(next.bib)] -
                    secs.click_s[static_cast<std::size_t>(lone.bib)] <
                kDoubleClickS) {
            const int bib = lone.bib;
            lone = {next.time, bib};
            next = {-1, bib + 1};
            std::swap(excursion_of[k], excursion_of[k + 1]);
        } else if (lone.time >= 0 && lone.bib < 0 && next.bib >= 0 && next.time == lone.time + 1 &&
                   secs.time_s[static_cast<std::size_t>(next.time)] -
                           secs.time_s[static_cast<std::size_t>(lone.time)] <
                       kDoublePressS) {
            const int time = lone.time;
            lone = {time, next.bib};
            next = {time + 1, -1};
            std::swap(excursion_of[k], excursion_of[k + 1]);
        }
    }
    for (std::size_t k = 1; k < steps.size(); ++k) {
        AlignedStep& lone = steps[k];
        AlignedStep& paired = steps[k - 1];
        if (lone.time < 0 && lone.bib > 0 && paired.time >= 0 && paired.bib == lone.bib - 1 &&
            stray_before(s, lone.bib)) {
            const int time = paired.time;
            paired = {-1, lone.bib - 1};
            lone = {time, lone.bib};
            std::swap(excursion_of[k - 1], excursion_of[k]);
        }
    }
}

int entry_of(const AlignedStep& step) {
    return step.time >= 0 ? step.time : step.bib;
}

// Moves the lone entry of step `k` along its stream to entry `to`, one place
// at a time past the pairs beside it (each pair keeps its other entry), and
// says the step it now stands at. It stops where the next step is not a pair
// in order.
std::size_t walk_lone_step(std::vector<AlignedStep>& steps, std::vector<int>& excursion_of,
                           std::size_t k, int to) {
    while (entry_of(steps[k]) != to) {
        const int direction = to > entry_of(steps[k]) ? 1 : -1;
        const auto n = static_cast<std::ptrdiff_t>(k) + direction;
        if (n < 0 || n >= static_cast<std::ptrdiff_t>(steps.size())) {
            break;
        }
        AlignedStep& lone = steps[k];
        AlignedStep& pair = steps[static_cast<std::size_t>(n)];
        if (pair.time < 0 || pair.bib < 0) {
            break;
        }
        if (lone.time >= 0 && pair.time == lone.time + direction) {
            const int time = lone.time;
            lone = {time, pair.bib};
            pair = {time + direction, -1};
        } else if (lone.bib >= 0 && pair.bib == lone.bib + direction) {
            const int bib = lone.bib;
            lone = {pair.time, bib};
            pair = {-1, bib + direction};
        } else {
            break;
        }
        std::swap(excursion_of[k], excursion_of[static_cast<std::size_t>(n)]);
        k = static_cast<std::size_t>(n);
    }
    return k;
}

std::optional<double> recorded_lag(const RaceStreams& s, int place) {
    const auto slot = static_cast<std::size_t>(place - 1);
    if (slot < s.times.size() && slot < s.bibs.size()) {
        return lag_s(s, place - 1, place - 1);
    }
    return std::nullopt;
}

}  // namespace

StreamCheck check_streams(const RaceStreams& streams, const OperatorKnowledge* known) {
    StreamCheck check;
    const StreamSeconds secs = seconds_of(streams);
    const EditCosts edits = edit_costs(streams, secs);
    // The first idea of the lag may sit on a shifted stretch (a short race of
    // evenly spaced runners) or above the baseline (a hand queued through
    // the dense middle): each stretch's lag, the lags' low end and their low
    // end along the race are tried, and the line-up that explains the race
    // best wins.
    const std::size_t clicks = streams.bibs.size();
    std::vector<std::vector<double>> starts{std::vector<double>(clicks, first_guess(streams))};
    for (int offset = -2; offset <= 2; ++offset) {
        if (const auto lag = offset_lag(streams, offset)) {
            starts.emplace_back(clicks, *lag);
        }
    }
    starts.emplace_back(clicks, low_lag(streams));
    starts.push_back(low_lags_along(streams));
    if (known && known->baseline_lag_s.size() == clicks) {
        starts.resize(1);  // the baseline is known: no start to choose
    }
    AlignTable table;
    std::optional<LinedUp> best;
    std::vector<std::vector<AlignedStep>> reached;
    for (const std::vector<double>& lag : starts) {
        std::optional<LinedUp> tried =
            line_up_from(streams, secs, edits, lag, known, table, reached,
                         best ? best->alignment.cost : std::numeric_limits<double>::infinity());
        if (tried && (!best || tried->alignment.cost < best->alignment.cost - 1e-9)) {
            best = std::move(tried);
        }
    }
    const Weighed weighed = weigh_excursions(secs, *best, edits, known, table);
    const OperatorModel& model = best->model;
    check.steps = best->alignment.steps;
    // The slip's own entry is the lone one: its excursion goes with it.
    std::vector<int> excursion_of = weighed.excursions.of_step;
    move_to_slip(streams, secs, check.steps, excursion_of);
    std::vector<bool> sure = sure_excursions(weighed, kSureSupport);
    // An excursion's two edits are weighed together, and its place is that
    // of both; a parting edit's support says only that the streams part.
    std::vector<int> edits_of(sure.size(), 0);
    for (const int e : excursion_of) {
        if (e >= 0) {
            ++edits_of[static_cast<std::size_t>(e)];
        }
    }
    // A parting edit is named at the centre of the places that explain the
    // race about as well as its own, and is sure only when the slip is more
    // likely among those three than anywhere else near.
    const LoneCosts lone = lone_costs(secs, best->model, edits);
    for (std::size_t k = 0; k < check.steps.size(); ++k) {
        const int e = excursion_of[k];
        if (e < 0 || !sure[static_cast<std::size_t>(e)] ||
            edits_of[static_cast<std::size_t>(e)] != 1) {
            continue;
        }
        const bool of_time = check.steps[k].time >= 0;
        const PlaceOdds odds = place_odds(of_time ? lone.time : lone.bib, entry_of(check.steps[k]));
        const std::size_t moved = walk_lone_step(check.steps, excursion_of, k, odds.centre);
        if (entry_of(check.steps[moved]) != odds.centre || odds.log_odds < kPlaceOdds ||
            !clear_where_baseline_doubted(secs, best->model, edits, of_time, odds, kPlaceOdds)) {
            sure[static_cast<std::size_t>(e)] = false;
        }
        k = std::max(k, moved);
    }
    sure = sure_in_place(check.steps, excursion_of, weighed.excursions.within, sure);
    check.typical_lag_s = median_of(model.baseline_s);
    check.lag_spread_s = model.early_s;
    for (std::size_t k = 0; k < check.steps.size(); ++k) {
        const AlignedStep& step = check.steps[k];
        if (step.time >= 0 && step.bib >= 0) {
            continue;
        }
        Finding f;
        f.step = static_cast<int>(k);
        if (step.time >= 0) {
            f.place = step.time + 1;
            classify_lone_time(streams, step.time, f);
        } else {
            f.place = step.bib + 1;
            classify_lone_bib(streams, model, step.bib, f);
        }
        f.lag_before_s = paired_lag_beside(streams, check.steps, k, -1);
        f.lag_after_s = paired_lag_beside(streams, check.steps, k, +1);
        f.recorded_lag_s = recorded_lag(streams, f.place);
        for (int p = f.place; p < f.place + 5; ++p) {
            const auto lag = recorded_lag(streams, p);
            f.clicked_before_time = f.clicked_before_time || (lag && *lag < 0);
        }
        const auto excursion = static_cast<std::size_t>(excursion_of[k]);
        f.support = weighed.support[excursion];
        f.sure = sure[excursion];
        check.findings.push_back(f);
    }
    std::stable_sort(check.findings.begin(), check.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.place < b.place; });
    const auto entries = static_cast<int>(std::max(streams.times.size(), streams.bibs.size()));
    check.more_than_slips = static_cast<int>(check.findings.size()) >
                            std::max(kFewestCascade, entries / kEntriesPerSlip);
    follow_up(streams, secs, model, edits, known, check);
    return check;
}

}  // namespace talvorn::timer
