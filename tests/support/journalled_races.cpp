// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/journalled_races.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "platform/clock.hpp"
#include "platform/journal_store.hpp"
#include "timer/journal/race_journal.hpp"
#include "timer/model/race_keeper.hpp"

namespace talvorn::testing {
namespace {

using Kind = OperatorAction::Kind;

constexpr std::int64_t kSetUpUs = 30'000'000;  // the set-up screen's OK before the clock starts

std::string four_digits(int bib) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", std::clamp(bib, 1, 9999));
    return text;
}

// What a correction took out, for an undo to put back.
struct Taken {
    bool time = false;
    std::size_t at = 0;
    int action = -1;
    timer::StreamBib bib;
};

int index_of(const std::vector<int>& runners, int runner) {
    const auto at = std::find(runners.begin(), runners.end(), runner);
    if (at == runners.end()) {
        throw std::logic_error("a slip's runner is not in the race");
    }
    return static_cast<int>(at - runners.begin());
}

// An entry put into its slot of the writer's copy of a stream; a slot the
// copy cannot have means the copy no longer follows the program's table.
template <typename Entry>
void put_at(std::vector<Entry>& entries, std::size_t index, Entry entry) {
    if (index > entries.size()) {
        throw std::logic_error("the simulated streams no longer follow the race's table");
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
}

}  // namespace

SlipInRace slip_in_race(const PlannedSlip& slip, const WrittenRace& race) {
    using timer::SlipKind;
    switch (slip.slip) {
        case OperatorSlip::MissedSpace:
            return {SlipKind::MissingTime, index_of(race.bib_runner, slip.runner) + 1};
        case OperatorSlip::DoubleSpace:
            // The second press follows the first at once: no other runner's comes between.
            return {SlipKind::ExtraTime, index_of(race.time_runner, slip.runner) + 2};
        case OperatorSlip::MissedClick:
            return {SlipKind::MissingBib, index_of(race.time_runner, slip.runner) + 1};
        case OperatorSlip::StrayClick:
            return {SlipKind::ExtraBib, index_of(race.bib_runner, slip.runner) + 2};
        case OperatorSlip::WrongThenRight:
            return {SlipKind::ExtraBib, index_of(race.bib_runner, slip.runner)};
    }
    return {};
}

struct JournalledRaces::Writer {
    explicit Writer(platform::FileSystem& files)
        : store(files, kJournalledStateFolder),
          journal(store, clock, "simulated-boot"),
          race_clock(clock),
          keeper(timer::RaceModel{settings, table, race_clock, corrections}, clock, &journal) {}

    timer::ChangeEffects apply(std::int64_t stamp_us, timer::ChangeValue value) {
        if (stamp_us > clock.monotonic_us()) {
            clock.advance_us(stamp_us - clock.monotonic_us());
        }
        timer::RaceChange change{std::move(value), std::max(stamp_us, clock.monotonic_us()), 0};
        const timer::ChangeEffects effects = keeper.apply(change);
        last = std::move(change.value);
        return effects;
    }

    platform::ManualClock clock;
    platform::JournalStore store;
    timer::RaceJournal journal;
    timer::RaceSettings settings;
    timer::FinishTable table;
    timer::RaceClock race_clock;
    timer::CorrectionHistory corrections;
    timer::RaceKeeper keeper;
    timer::ChangeValue last;  // the last change as settled
};

JournalledRaces::JournalledRaces() {
    // The store makes its folder from the root down.
    files_.directories.insert("/");
    writer_ = std::make_unique<Writer>(files_);
}

JournalledRaces::~JournalledRaces() = default;

std::int64_t JournalledRaces::next_start_us() const {
    return writer_->clock.monotonic_us() + 60'000'000;
}

WrittenRace JournalledRaces::write(const OperatorRun& run, int entries, std::int64_t start_us,
                                   Ending ending) {
    Writer& w = *writer_;
    timer::RaceSettings settings;
    settings.starting_bib = "0001";
    settings.ending_bib = four_digits(entries);
    w.apply(start_us - kSetUpUs, timer::NewRace{settings});
    w.apply(start_us, timer::ClockStart{});
    // Each stream entry as the action that made it, in slot order.
    std::vector<int> times;
    std::vector<int> bibs;
    std::map<int, int> replaced_by;  // a bib's action -> the Replace that put the right bib there
    std::vector<Taken> taken;
    WrittenRace out;
    const auto slot_of = [](const std::vector<int>& entries_of, int action) {
        const auto at = std::find(entries_of.begin(), entries_of.end(), action);
        if (at == entries_of.end()) {
            throw std::logic_error("a correction of an entry the race does not hold");
        }
        return static_cast<int>(at - entries_of.begin()) + 1;
    };
    for (int k = 0; k < static_cast<int>(run.actions.size()); ++k) {
        const OperatorAction& a = run.actions[static_cast<std::size_t>(k)];
        switch (a.kind) {
            case Kind::Space: {
                // As the input reader does: the arrival first, durable, then its time.
                w.journal.record_arrival(a.stamp_us);
                w.journal.write_arrivals();
                w.apply(a.stamp_us, timer::RecordTime{});
                const auto& recorded = std::get<timer::RecordTime>(w.last);
                if (recorded.outcome == timer::RecordTime::Outcome::Recorded) {
                    const auto at = static_cast<std::size_t>(recorded.slot - 1);
                    put_at(times, at, k);
                    put_at(out.streams.times, at, timer::StreamTime{*recorded.reading, a.stamp_us});
                }
                break;
            }
            case Kind::Click:
            case Kind::Unknown: {
                const bool click = a.kind == Kind::Click;
                const int slot = w.table.next_bib_slot;
                const bool changed = click ? w.apply(a.stamp_us, timer::AssignBib{a.cell}).changed
                                           : w.apply(a.stamp_us, timer::AddUnknown{1}).changed;
                if (changed) {
                    put_at(bibs, static_cast<std::size_t>(slot - 1), k);
                    const int bib = click ? std::get<timer::AssignBib>(w.last).bib
                                          : static_cast<int>(timer::kUnknownRunnerBib);
                    put_at(out.streams.bibs, static_cast<std::size_t>(slot - 1),
                           timer::StreamBib{bib, click ? a.cell : 0, a.stamp_us});
                }
                break;
            }
            case Kind::DeleteTime: {
                const int slot = slot_of(times, a.target);
                if (w.apply(a.stamp_us, timer::DeleteTime{slot}).changed) {
                    times.erase(times.begin() + (slot - 1));
                    taken.push_back({true, static_cast<std::size_t>(slot - 1), a.target, {}});
                    out.streams.times.erase(out.streams.times.begin() + (slot - 1));
                }
                break;
            }
            case Kind::DeleteBib: {
                const int slot = slot_of(bibs, a.target);
                const timer::StreamBib gone = out.streams.bibs[static_cast<std::size_t>(slot - 1)];
                if (w.apply(a.stamp_us, timer::DeleteBib{slot}).changed) {
                    bibs.erase(bibs.begin() + (slot - 1));
                    taken.push_back({false, static_cast<std::size_t>(slot - 1), a.target, gone});
                    out.streams.bibs.erase(out.streams.bibs.begin() + (slot - 1));
                }
                break;
            }
            case Kind::Pick:
                w.apply(a.stamp_us, timer::PickBib{slot_of(bibs, a.target)});
                break;
            case Kind::Replace: {
                const int slot = slot_of(bibs, a.target);
                if (w.apply(a.stamp_us, timer::ReplaceBib{slot, a.cell}).changed) {
                    replaced_by[a.target] = k;
                    timer::StreamBib& b = out.streams.bibs[static_cast<std::size_t>(slot - 1)];
                    b.bib = std::get<timer::ReplaceBib>(w.last).bib;
                    b.cell = a.cell;
                }
                break;
            }
            case Kind::Undo:
                if (w.apply(a.stamp_us, timer::Undo{}).changed && !taken.empty()) {
                    const Taken t = taken.back();
                    taken.pop_back();
                    if (!t.time) {
                        put_at(bibs, t.at, t.action);
                        put_at(out.streams.bibs, t.at, t.bib);
                    }
                }
                break;
        }
    }
    w.apply(run.last_stamp_us + 1'000'000, timer::ClockStop{});
    if (ending == Ending::Restart) {
        w.apply(run.last_stamp_us + 5'000'000, timer::Restart{});
    }
    if (ending != Ending::Unfinished) {
        w.journal.end_race();
    }
    for (const int k : times) {
        out.time_runner.push_back(run.actions[static_cast<std::size_t>(k)].runner);
    }
    for (const int k : bibs) {
        const auto replaced = replaced_by.find(k);
        const OperatorAction& a = run.actions[static_cast<std::size_t>(
            replaced != replaced_by.end() ? replaced->second : k)];
        out.bib_runner.push_back(a.runner);
        out.bib_baseline_s.push_back(run.actions[static_cast<std::size_t>(k)].baseline_lag_s);
    }
    int on_grid = 0;
    for (const timer::GridCell& cell : w.table.grid) {
        on_grid += cell.bib != 0 ? 1 : 0;
    }
    out.streams.bibs_on_grid = on_grid;
    out.ended_with_restart = ending == Ending::Restart;
    return out;
}

std::vector<timer::KeptRace> JournalledRaces::read_back() {
    return timer::kept_races(files_, kJournalledStateFolder);
}

}  // namespace talvorn::testing
