// SPDX-License-Identifier: GPL-3.0-or-later
// The stream check as it stood before it modelled the hand (one race-wide
// lag and spread, a fixed cost per edit, every finding repaired), kept here
// unchanged in what it decides so that the bench can show it beside the
// program's own check on the same races.
#include "stream_check/todays_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace talvorn::bench::todays {
namespace {

using timer::RaceStreams;
using timer::SlipKind;

constexpr double kMicrosPerSecond = 1e6;

// What an edit costs against what an irregular lag costs. One irregular lag
// never pays for an edit; three in a row (a stream shifted by one) do.
constexpr double kEditCost = 4.0;
constexpr double kIrregularCap = 3.0;
constexpr double kRegularDeviations = 2.0;  // within this many spreads of the race's lag
constexpr double kIrregularSlope = 0.5;
constexpr double kFitWeight = 0.05;
constexpr double kBeforeTimeCost = 3.0;  // a bib clicked before its time was taken
constexpr double kSpreadFloorS = 0.25;   // the clock and the hand are no finer than this

// A key struck twice, a mouse button clicked twice: far quicker than a runner
// after a runner or a hand finding the next bib on the grid.
constexpr double kDoublePressS = 0.35;
constexpr double kBunchS = 1.0;  // below this a second SPACE may still be a runner
constexpr double kDoubleClickS = 0.4;
constexpr double kQuickClickS = 0.8;  // below this a second click may still be a runner's
constexpr double kDoubleHint = 1.5;   // the edit a double press or click suggests costs less
constexpr int kBandMargin = 12;       // edits either way before the streams meet again
constexpr double kBunchShare = 0.2;   // a double press is this much closer than the gaps around it

struct LagModel {
    double centre = 0;
    double spread = 1;
    bool before_time_irregular = false;  // the operator never clicks ahead of SPACE
};

double seconds(std::int64_t micros) {
    return static_cast<double>(micros) / kMicrosPerSecond;
}

double lag_s(const RaceStreams& s, int time, int bib) {
    return seconds(s.bibs[static_cast<std::size_t>(bib)].stamp_us -
                   s.times[static_cast<std::size_t>(time)].stamp_us);
}

// Seconds from the entry before `index` (and after it, when `both`): the
// smaller of the two.
template <typename Entry>
std::optional<double> nearest_gap_s(const std::vector<Entry>& entries, int index, bool both) {
    std::optional<double> gap;
    const auto i = static_cast<std::size_t>(index);
    if (i > 0) {
        gap = seconds(entries[i].stamp_us - entries[i - 1].stamp_us);
    }
    if (both && i + 1 < entries.size()) {
        const double next = seconds(entries[i + 1].stamp_us - entries[i].stamp_us);
        gap = gap ? std::min(*gap, next) : next;
    }
    return gap;
}

double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

LagModel model_of(double centre, double spread) {
    LagModel model;
    model.centre = centre;
    model.spread = std::max(spread, kSpreadFloorS);
    model.before_time_irregular = centre - 2 * model.spread > 0;
    return model;
}

// Before anything is lined up: the lags of every time against the bibs a few
// slots either side. The true pairs crowd around the operator's own lag while
// the shifted ones scatter by the gaps between runners, so the narrowest
// window that holds half as many lags as there are pairs sits on the true lag.
LagModel first_guess(const RaceStreams& s) {
    const int n = static_cast<int>(s.times.size());
    const int m = static_cast<int>(s.bibs.size());
    std::vector<double> lags;
    for (int i = 0; i < n; ++i) {
        for (int j = std::max(0, i - 2); j <= std::min(m - 1, i + 2); ++j) {
            lags.push_back(lag_s(s, i, j));
        }
    }
    if (lags.empty()) {
        return model_of(0, 1);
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
    const double centre = lags[best + window / 2];
    // Half of a normal spread lies within 1.35 deviations' width.
    const double spread = (lags[best + window - 1] - lags[best]) / 1.35;
    return model_of(centre, spread);
}

// Once lined up: the median lag of the pairs and their median deviation.
LagModel model_of_pairs(const RaceStreams& s, const std::vector<AlignedStep>& steps,
                        const LagModel& fallback) {
    std::vector<double> lags;
    for (const AlignedStep& step : steps) {
        if (step.time >= 0 && step.bib >= 0) {
            lags.push_back(lag_s(s, step.time, step.bib));
        }
    }
    if (lags.size() < 3) {
        return fallback;
    }
    const double centre = median_of(lags);
    std::vector<double> deviations;
    for (const double lag : lags) {
        deviations.push_back(std::fabs(lag - centre));
    }
    return model_of(centre, 1.4826 * median_of(deviations));
}

double pair_cost(const LagModel& model, double lag) {
    const double deviations = std::fabs(lag - model.centre) / model.spread;
    // Within the regular band a lag still fits better the nearer it is: a
    // light pull that places an edit where the lags fit best, too light to
    // pay for one.
    double cost =
        std::clamp((deviations - kRegularDeviations) * kIrregularSlope, 0.0, kIrregularCap) +
        kFitWeight * std::min(deviations, kRegularDeviations) *
            std::min(deviations, kRegularDeviations);
    if (lag < 0 && model.before_time_irregular) {
        cost += kBeforeTimeCost;
    }
    return cost;
}

double lone_time_cost(const RaceStreams& s, int i) {
    const auto gap = nearest_gap_s(s.times, i, false);
    return kEditCost - (gap && *gap < kDoublePressS ? kDoubleHint : 0);
}

double lone_bib_cost(const RaceStreams& s, int j) {
    const auto gap = nearest_gap_s(s.bibs, j, false);
    return kEditCost - (gap && *gap < kDoubleClickS ? kDoubleHint : 0);
}

// The cheapest way through the two streams: pair a time with a bib, or leave
// one alone. A small table of (times taken, bibs taken).
struct Alignment {
    std::vector<AlignedStep> steps;
    double cost = 0;
    int edits = 0;
};

enum Move : std::uint8_t { Pair, LoneTime, LoneBib };

// What every line-up of one race shares: the cost of leaving each entry alone
// (it does not hang on the lag) and the table, kept from one line-up to the
// next so that none allocates.
struct AlignTable {
    std::vector<double> lone_time;
    std::vector<double> lone_bib;
    std::vector<double> cost;
    std::vector<std::uint8_t> move;
};

AlignTable table_for(const RaceStreams& s) {
    AlignTable table;
    for (int i = 0; i < static_cast<int>(s.times.size()); ++i) {
        table.lone_time.push_back(lone_time_cost(s, i));
    }
    for (int j = 0; j < static_cast<int>(s.bibs.size()); ++j) {
        table.lone_bib.push_back(lone_bib_cost(s, j));
    }
    return table;
}

Alignment align(const RaceStreams& s, const LagModel& model, AlignTable& table) {
    const int n = static_cast<int>(s.times.size());
    const int m = static_cast<int>(s.bibs.size());
    // Slips are few: the streams never part by more than the count apart and
    // a margin, so the table holds only a band of diagonals about that. Row i
    // keeps the cells j = i + low ... i + high, at column j - i - low.
    const int low = std::min(0, m - n) - kBandMargin;
    const int high = std::max(0, m - n) + kBandMargin;
    const int width = high - low + 1;
    const std::size_t cells = (static_cast<std::size_t>(n) + 1) * static_cast<std::size_t>(width);
    if (table.cost.size() < cells) {
        table.cost.resize(cells);
        table.move.resize(cells);
    }
    double* const cost = table.cost.data();
    std::uint8_t* const move = table.move.data();
    auto at = [width, low](int i, int j) {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(j - i - low);
    };
    const double* const lone_time = table.lone_time.data();
    const double* const lone_bib = table.lone_bib.data();
    for (int i = 0; i <= n; ++i) {
        const int first = std::max(0, i + low);
        const int last = std::min(m, i + high);
        for (int j = first; j <= last; ++j) {
            if (i == 0 && j == 0) {
                cost[at(0, 0)] = 0;
                move[at(0, 0)] = Pair;
                continue;
            }
            // The cell above lies in the band unless this one is on the
            // band's highest diagonal, the cell to the left unless it is on
            // the lowest: beyond the band a cell is never taken.
            double best = std::numeric_limits<double>::infinity();
            std::uint8_t chosen = Pair;
            if (i > 0 && j > 0) {
                best = cost[at(i - 1, j - 1)] + pair_cost(model, lag_s(s, i - 1, j - 1));
            }
            if (i > 0 && j - i < high) {
                const double c = cost[at(i - 1, j)] + lone_time[i - 1];
                if (c < best) {
                    best = c;
                    chosen = LoneTime;
                }
            }
            if (j > 0 && j - i > low) {
                const double c = cost[at(i, j - 1)] + lone_bib[j - 1];
                if (c < best) {
                    best = c;
                    chosen = LoneBib;
                }
            }
            cost[at(i, j)] = best;
            move[at(i, j)] = chosen;
        }
    }
    Alignment out;
    out.cost = cost[at(n, m)];
    std::vector<AlignedStep>& steps = out.steps;
    steps.reserve(static_cast<std::size_t>(n + m));
    for (int i = n, j = m; i > 0 || j > 0;) {
        switch (move[at(i, j)]) {
            case Pair:
                --i;
                --j;
                steps.push_back({i, j});
                break;
            case LoneTime:
                --i;
                steps.push_back({i, -1});
                ++out.edits;
                break;
            case LoneBib:
                --j;
                steps.push_back({-1, j});
                ++out.edits;
                break;
        }
    }
    std::reverse(steps.begin(), steps.end());
    return out;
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

// Lines the streams up from a first idea of the operator's lag, then again
// with the lag and spread of the pairs that came out.
//
// Two starts can coincide, or come to the same pairs' lag (about one line-up
// in eleven in the bench): a line-up from a lag already tried is taken from
// the ones done, not made again, and comes out the same.
class LineUps {
  public:
    explicit LineUps(const RaceStreams& s) : s_(s), table_(table_for(s)) {}

    std::pair<Alignment, LagModel> line_up(const LagModel& start) {
        const LagModel model = model_of_pairs(s_, aligned(start).steps, start);
        return {aligned(model), model};
    }

  private:
    static bool same(const LagModel& a, const LagModel& b) {
        return a.centre == b.centre && a.spread == b.spread &&
               a.before_time_irregular == b.before_time_irregular;
    }

    const Alignment& aligned(const LagModel& model) {
        for (const auto& [tried, alignment] : done_) {
            if (same(tried, model)) {
                return alignment;
            }
        }
        done_.emplace_back(model, align(s_, model, table_));
        return done_.back().second;
    }

    const RaceStreams& s_;
    AlignTable table_;
    std::vector<std::pair<LagModel, Alignment>> done_;
};

// A time left alone: pressed twice, or its runner's bib never clicked. A
// double press stands out only when the SPACEs before and after the pair are
// far further off than the pair's own gap: inside a bunch it cannot be told
// from a runner.
void classify_lone_time(const RaceStreams& s, int i, Finding& f) {
    const auto gap_at = [&s](int k) {
        return k >= 1 && k < static_cast<int>(s.times.size())
                   ? seconds(s.times[static_cast<std::size_t>(k)].stamp_us -
                             s.times[static_cast<std::size_t>(k - 1)].stamp_us)
                   : std::numeric_limits<double>::infinity();
    };
    const double gap =
        nearest_gap_s(s.times, i, true).value_or(std::numeric_limits<double>::infinity());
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

// A bib left alone: clicked twice, or its runner's SPACE never pressed.
void classify_lone_bib(const RaceStreams& s, int j, Finding& f) {
    const double gap =
        nearest_gap_s(s.bibs, j, true).value_or(std::numeric_limits<double>::infinity());
    if (gap < kDoubleClickS) {
        f.kind = SlipKind::ExtraBib;
    } else if (gap < kQuickClickS) {
        f.kind = SlipKind::MissingTime;
        f.alternative = SlipKind::ExtraBib;
    } else {
        f.kind = SlipKind::MissingTime;
    }
}

}  // namespace

StreamCheck check_streams(const RaceStreams& streams) {
    StreamCheck check;
    // The first idea of the lag may sit on a shifted stretch (a short race of
    // evenly spaced runners): each stretch's lag is tried. The line-up that
    // wins is the cheapest, its pairs' spread counted against it as a
    // likelihood would (a loose lag makes any pairing look regular).
    const LagModel guess = first_guess(streams);
    std::vector<LagModel> starts{guess};
    for (int offset = -2; offset <= 2; ++offset) {
        if (const auto lag = offset_lag(streams, offset)) {
            starts.push_back(model_of(*lag, guess.spread));
        }
    }
    std::optional<std::pair<Alignment, LagModel>> best;
    double best_score = 0;
    LineUps line_ups(streams);
    for (const LagModel& start : starts) {
        auto tried = line_ups.line_up(start);
        const auto pairs = static_cast<double>(tried.first.steps.size()) - tried.first.edits;
        const double score =
            tried.first.cost + pairs * std::log(tried.second.spread / kSpreadFloorS);
        if (!best || score < best_score - 1e-9) {
            best = std::move(tried);
            best_score = score;
        }
    }
    const LagModel model = best->second;
    check.steps = std::move(best->first.steps);
    check.typical_lag_s = model.centre;
    check.lag_spread_s = model.spread;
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
            classify_lone_bib(streams, step.bib, f);
        }
        check.findings.push_back(f);
    }
    std::stable_sort(check.findings.begin(), check.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.place < b.place; });
    return check;
}

std::vector<timer::FinishSlot> repaired_places(const timer::RaceStreams& streams,
                                               const StreamCheck& check) {
    std::vector<std::optional<timer::SlipKind>> repair(check.steps.size());
    for (const Finding& f : check.findings) {
        repair[static_cast<std::size_t>(f.step)] = f.kind;
    }
    std::vector<timer::FinishSlot> places;
    for (std::size_t k = 0; k < check.steps.size(); ++k) {
        const AlignedStep& step = check.steps[k];
        if (repair[k] == timer::SlipKind::ExtraTime || repair[k] == timer::SlipKind::ExtraBib) {
            continue;
        }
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

}  // namespace talvorn::bench::todays
