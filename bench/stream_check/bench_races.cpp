// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream_check/bench_races.hpp"

#include <algorithm>
#include <stdexcept>

#include "support/finish_operator.hpp"
#include "support/journalled_races.hpp"
#include "support/slip_simulator.hpp"
#include "timer/archive/journal_streams.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::bench {
namespace {

using testing::JournalledRaces;
using testing::OperatorSlip;
using timer::SlipKind;

constexpr std::int64_t kRoadStartUs = 1'000'000'000;  // the road model's clock start

const char* label_of(OperatorSlip slip) {
    switch (slip) {
        case OperatorSlip::MissedSpace:
            return "missed-space";
        case OperatorSlip::DoubleSpace:
            return "double-space";
        case OperatorSlip::MissedClick:
            return "missed-click";
        case OperatorSlip::StrayClick:
            return "stray-click";
        case OperatorSlip::WrongThenRight:
            return "wrong-then-right";
    }
    return "";
}

std::string line_of(const timer::ClockReading& time, int bib) {
    timer::FinishSlot slot;
    slot.minutes = static_cast<std::uint8_t>(time.minutes);
    slot.seconds_tenths = static_cast<std::uint16_t>(time.seconds_tenths);
    slot.bib = static_cast<std::uint16_t>(bib);
    return timer::results_line(slot);
}

std::vector<std::string> true_lines_of(const testing::WrittenRace& w) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < w.time_runner.size(); ++i) {
        if (w.time_runner[i] < 0) {
            continue;
        }
        const auto j = std::find(w.bib_runner.begin(), w.bib_runner.end(), w.time_runner[i]);
        if (j != w.bib_runner.end()) {
            const auto b = static_cast<std::size_t>(j - w.bib_runner.begin());
            lines.push_back(line_of(w.streams.times[i].time, w.streams.bibs[b].bib));
        }
    }
    return lines;
}

bool same_streams(const timer::RaceStreams& a, const timer::RaceStreams& b) {
    const auto same_time = [](const timer::StreamTime& x, const timer::StreamTime& y) {
        return x.time == y.time && x.stamp_us == y.stamp_us;
    };
    const auto same_bib = [](const timer::StreamBib& x, const timer::StreamBib& y) {
        return x.bib == y.bib && x.cell == y.cell && x.stamp_us == y.stamp_us;
    };
    return a.bibs_on_grid == b.bibs_on_grid &&
           std::equal(a.times.begin(), a.times.end(), b.times.begin(), b.times.end(), same_time) &&
           std::equal(a.bibs.begin(), a.bibs.end(), b.bibs.begin(), b.bibs.end(), same_bib);
}

int slip_count(const RaceMaker& maker, std::mt19937& random) {
    if (maker.slips >= 0) {
        return maker.slips;
    }
    // Sound races and single slips most, two and three fewer.
    const int roll = static_cast<int>(random() % 20);
    return roll < 6 ? 0 : roll < 14 ? 1 : roll < 17 ? 2 : 3;
}

const char* correction_label(testing::OnTheSpot kind) {
    switch (kind) {
        case testing::OnTheSpot::WrongReplaced:
            return "wrong-replaced";
        case testing::OnTheSpot::WrongDeleted:
            return "wrong-deleted";
        case testing::OnTheSpot::DoubleSpaceDeleted:
            return "double-space-deleted";
        case testing::OnTheSpot::UnknownRunner:
            return "unknown-runner";
        case testing::OnTheSpot::DeleteUndone:
            return "delete-undone";
    }
    return "";
}

BenchRace cross_country_race(RaceMaker& maker, JournalledRaces& journal, std::mt19937& random,
                             JournalledRaces::Ending ending) {
    const testing::CrossingField field = testing::cross_country_field(random, maker.finishers);
    maker.gap_share_within_1s_sum += testing::share_of_gaps_within(field, 1.0);
    ++maker.fields;
    const testing::OperatorTraits traits = testing::random_operator(random);
    std::vector<testing::PlannedSlip> slips;
    if (maker.only_double_space) {
        slips.push_back({OperatorSlip::DoubleSpace,
                         2 + static_cast<int>(random() % (field.runners.size() - 5))});
    } else {
        slips = testing::random_slips(field, slip_count(maker, random), random);
    }
    const auto corrections = maker.only_double_space
                                 ? std::vector<testing::PlannedCorrection>{}
                                 : testing::random_corrections(field, slips, random);
    const std::int64_t start = journal.next_start_us();
    const testing::OperatorRun run = testing::operate(field, traits, slips, corrections, start);
    const testing::WrittenRace written = journal.write(run, field.entries, start, ending);
    BenchRace race;
    race.finishers = static_cast<int>(field.runners.size());
    for (const auto& p : slips) {
        const testing::SlipInRace in_race = testing::slip_in_race(p, written);
        // In a bunch: the runner crossed within a second of another.
        const bool bunched = testing::crosses_close(field, p.runner, 1.0);
        race.slips.push_back(
            {in_race.kind, in_race.place,
             std::string(label_of(p.slip)) + (bunched ? " in a bunch" : " apart")});
    }
    race.true_lines = true_lines_of(written);
    for (const auto& c : corrections) {
        race.corrections.push_back(std::string(correction_label(c.kind)) + " at runner " +
                                   std::to_string(c.runner + 1));
    }
    race.known.service_s = run.service_s;
    race.known.baseline_lag_s = written.bib_baseline_s;
    race.recorded = written.streams;
    race.ended_with_restart = written.ended_with_restart;
    return race;
}

const char* road_label(testing::Slip slip) {
    switch (slip) {
        case testing::Slip::MissedSpace:
            return "missed-space";
        case testing::Slip::DoubleSpace:
            return "double-space";
        case testing::Slip::MissedClick:
            return "missed-click";
        case testing::Slip::DoubleClick:
            return "double-click";
    }
    return "";
}

// Today's road model, its streams put through the journal: each SPACE and
// click at its stamp, moved to this race's clock start.
BenchRace road_race(RaceMaker& maker, JournalledRaces& journal, std::mt19937& random,
                    JournalledRaces::Ending ending) {
    const int finishers = 30 + static_cast<int>(random() % 371);
    const auto field = testing::field_from_logs(maker.road_logs, finishers, random);
    testing::Operator op;
    op.lag_s = 1.0 + 9.0 * std::uniform_real_distribution<double>(0, 1)(random);
    op.jitter_s = 0.15 + 0.1 * op.lag_s;
    op.seed = static_cast<std::uint32_t>(random());
    std::vector<testing::PlantedSlip> slips;
    const int choice = static_cast<int>(random() % 5);
    if (choice < 4) {
        slips.push_back(
            {static_cast<testing::Slip>(choice), static_cast<int>(random() % finishers)});
    }
    const testing::SimulatedRace simulated = testing::simulate_race(field, op, slips);
    int highest = 0;
    for (const auto& f : field) {
        highest = std::max(highest, f.bib);
    }
    const std::int64_t start = journal.next_start_us();
    const std::int64_t shift = start - kRoadStartUs;
    testing::OperatorRun run;
    for (const auto& t : simulated.streams.times) {
        run.actions.push_back(
            {testing::OperatorAction::Kind::Space, t.stamp_us + shift, 0, -1, -1, 0});
    }
    for (const auto& b : simulated.streams.bibs) {
        // A stray click lands on one of the 20 bibs past the field's.
        const int cell = b.bib > highest ? highest + 1 + b.bib % 19 : b.bib;
        run.actions.push_back(
            {testing::OperatorAction::Kind::Click, b.stamp_us + shift, cell, -1, -1, 0});
    }
    std::stable_sort(run.actions.begin(), run.actions.end(),
                     [](const auto& a, const auto& b) { return a.stamp_us < b.stamp_us; });
    run.last_stamp_us = run.actions.back().stamp_us;
    const testing::WrittenRace written = journal.write(run, highest + 20, start, ending);
    BenchRace race;
    race.finishers = finishers;
    for (const auto& p : slips) {
        const testing::ExpectedFinding want = testing::expected_finding(p);
        race.slips.push_back({want.kind, want.place, road_label(p.slip)});
    }
    for (const timer::FinishSlot& slot : simulated.truth) {
        if (slot.has_time() && slot.has_bib()) {
            race.true_lines.push_back(timer::results_line(slot));
        }
    }
    // The road operator's hand: at least 0.7 s a click, one steady lag.
    race.known.service_s = 0.7;
    race.known.baseline_lag_s.assign(written.streams.bibs.size(), op.lag_s);
    race.recorded = written.streams;
    race.ended_with_restart = written.ended_with_restart;
    return race;
}

}  // namespace

const char* model_name(Model model) {
    return model == Model::CrossCountry ? "cross-country" : "road";
}

std::vector<BenchRace> next_run(RaceMaker& maker, std::mt19937& random) {
    JournalledRaces journal;
    const int count = random() % 4 == 0 ? 2 : 1;
    std::vector<BenchRace> races;
    for (int k = 0; k < count; ++k) {
        using Ending = JournalledRaces::Ending;
        const Ending ending = k + 1 < count       ? Ending::Restart
                              : random() % 5 == 0 ? Ending::Unfinished
                                                  : Ending::Exit;
        races.push_back(maker.model == Model::CrossCountry
                            ? cross_country_race(maker, journal, random, ending)
                            : road_race(maker, journal, random, ending));
    }
    const std::vector<timer::KeptRace> kept = journal.read_back();
    if (kept.size() != races.size()) {
        throw std::logic_error("the state folder does not hold the races written");
    }
    for (std::size_t k = 0; k < races.size(); ++k) {
        BenchRace& race = races[k];
        if (!kept[k].race) {
            continue;
        }
        for (const std::string& line : kept[k].race->lines) {
            race.holds_restart_line = race.holds_restart_line || line.ends_with(" RESTART");
        }
        race.streams = timer::streams_of_race(*kept[k].race);
        race.replayed = kept[k].race;
        race.written_back = race.streams && same_streams(*race.streams, race.recorded);
    }
    return races;
}

}  // namespace talvorn::bench
