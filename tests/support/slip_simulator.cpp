// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/slip_simulator.hpp"

#include <algorithm>
#include <set>

namespace talvorn::testing {
namespace {

// Plays a finish log through a made-up operator and yields a stream of timed key presses and a
// stream of bib clicks, beside a truth table with one slot per finisher whatever slips are
// planted. One generator seeded from the operator feeds the draws of a race in a fixed order, so
// equal input repeats it; a planted double takes an extra draw and so shifts the later runners
// too. field_from_logs makes longer input for it, and expected_finding gives the place where a
// slip should be reported.
constexpr std::int64_t kStartUs = 1'000'000'000;  // the race clock's start, as a stamp
constexpr std::int64_t kMicrosPerTenth = 100'000;
constexpr std::int64_t kPressUs = 50'000;  // a finger presses a key no quicker than this

std::int64_t micros(double seconds) {
    return static_cast<std::int64_t>(seconds * 1e6);
}

bool planted(const std::vector<PlantedSlip>& slips, Slip slip, int runner) {
    return std::any_of(slips.begin(), slips.end(),
                       [&](const PlantedSlip& p) { return p.slip == slip && p.runner == runner; });
}

// The division drops what is below a tenth: 1,234,567 microseconds after the start reads as 12
// tenths.
timer::ClockReading reading_at(std::int64_t stamp_us) {
    return timer::reading_from_tenths((stamp_us - kStartUs) / kMicrosPerTenth);
}

}  // namespace

SimulatedRace simulate_race(const std::vector<LoggedFinish>& finishes, const Operator& op,
                            const std::vector<PlantedSlip>& slips) {
    std::mt19937 random(op.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> jitter(0.0, op.jitter_s);
    SimulatedRace race;
    std::set<int> clicked;
    int highest_bib = 0;
    // The logs keep whole seconds: runners of one second cross in order within it.
    double previous_cross = 0;
    std::int64_t last_click = 0;
    // SPACE goes down in the order the operator presses it, a repeat press
    // included: the next press can come no sooner than a finger allows.
    std::int64_t last_space = 0;
    for (std::size_t k = 0; k < finishes.size(); ++k) {
        const int runner = static_cast<int>(k);
        const LoggedFinish& f = finishes[k];
        highest_bib = std::max(highest_bib, f.bib);
        const double second = f.tenths / 10.0;
        // Keeps crossings at least 0.05 s apart. A logged 60 s with a draw of 0.5 gives 60.45, but
        // after a crossing at 60.8 it becomes 60.85.
        const double cross = std::max(previous_cross + 0.05, second + 0.9 * unit(random));
        previous_cross = cross;
        const std::int64_t space =
            std::max(kStartUs + micros(cross + 0.1 + 0.15 * unit(random)), last_space + kPressUs);
        last_space = space;
        timer::FinishSlot truth;
        // A missed press leaves the slot's time at its default, yet its moment has already moved
        // last_space and still sets the click below.
        if (!planted(slips, Slip::MissedSpace, runner)) {
            race.streams.times.push_back({reading_at(space), space});
            truth.minutes = static_cast<std::uint8_t>(race.streams.times.back().time.minutes);
            truth.seconds_tenths =
                static_cast<std::uint16_t>(race.streams.times.back().time.seconds_tenths);
        }
        if (planted(slips, Slip::DoubleSpace, runner)) {
            const std::int64_t again = space + micros(0.08 + 0.2 * unit(random));
            race.streams.times.push_back({reading_at(again), again});
            last_space = again;
        }
        const double lag = std::max(0.3, op.lag_s + jitter(random));
        const std::int64_t hand = micros(0.7 + 0.5 * unit(random));
        // The hand can fall behind in a bunch: with SPACE at 7.2 s, a lag of 3.0, the last click
        // at 10.0 and a hand time of 0.9, the click comes at 10.9 and not 10.2.
        std::int64_t click = std::max(space + micros(lag), last_click + hand);
        if (!planted(slips, Slip::MissedClick, runner)) {
            race.streams.bibs.push_back({f.bib, f.bib, click});
            clicked.insert(f.bib);
            truth.bib = static_cast<std::uint16_t>(f.bib);
            truth.cell = static_cast<std::uint16_t>(f.bib);
            last_click = click;
        }
        if (planted(slips, Slip::DoubleClick, runner)) {
            // The hand slips onto a neighbouring number a moment later.
            const int stray = 1000 - runner % 50;
            click = std::max(click, last_click) + micros(0.12 + 0.2 * unit(random));
            race.streams.bibs.push_back({stray, stray, click});
            last_click = click;
        }
        race.truth.push_back(truth);
    }
    // Counts up to 20 past the highest bib, less the distinct bibs clicked: a highest of 100 with
    // 98 clicked gives 22. Stray clicks are not in the set.
    race.streams.bibs_on_grid = highest_bib + 20 - static_cast<int>(clicked.size());
    return race;
}

std::vector<LoggedFinish> field_from_logs(const std::vector<std::vector<LoggedFinish>>& logs,
                                          int count, std::mt19937& random) {
    std::vector<LoggedFinish> field;
    int tenths = 6000;
    while (static_cast<int>(field.size()) < count) {
        const auto& log = logs[random() % logs.size()];
        // Needs at least one log, and two or more finishers in each, since the modulus is the size
        // less one.
        const std::size_t from = random() % (log.size() - 1);
        for (std::size_t k = from + 1; k < log.size() && static_cast<int>(field.size()) < count;
             ++k) {
            tenths += log[k].tenths - log[k - 1].tenths;
            field.push_back({0, tenths});
        }
    }
    std::vector<int> bibs(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        bibs[static_cast<std::size_t>(k)] = k + 1;
    }
    std::shuffle(bibs.begin(), bibs.end(), random);
    for (int k = 0; k < count; ++k) {
        field[static_cast<std::size_t>(k)].bib = bibs[static_cast<std::size_t>(k)];
    }
    return field;
}

// Places count from 1. For runner 4 a left-out entry belongs at place 5, while a double's second
// entry lands at place 6. Other slips planted earlier in the same race are not allowed for.
ExpectedFinding expected_finding(const PlantedSlip& planted) {
    switch (planted.slip) {
        case Slip::MissedSpace:
            return {timer::SlipKind::MissingTime, planted.runner + 1};
        case Slip::DoubleSpace:
            return {timer::SlipKind::ExtraTime, planted.runner + 2};
        case Slip::MissedClick:
            return {timer::SlipKind::MissingBib, planted.runner + 1};
        case Slip::DoubleClick:
            return {timer::SlipKind::ExtraBib, planted.runner + 2};
    }
    return {};
}

}  // namespace talvorn::testing
