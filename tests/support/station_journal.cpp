// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/station_journal.hpp"

#include <algorithm>

#include "timer/journal/journal_encoding.hpp"
#include "timer/journal/race_replay.hpp"

namespace talvorn::testing {

StationJournalWriter::StationJournalWriter(StationMachine machine, std::string ending_bib)
    : machine_(machine), ending_bib_(std::move(ending_bib)) {}

void StationJournalWriter::start_clock(std::int64_t true_us) {
    changes_.emplace_back(true_us, timer::ClockStart{});
}

void StationJournalWriter::press(std::int64_t true_us) {
    changes_.emplace_back(true_us, timer::RecordTime{});
}

void StationJournalWriter::click(std::int64_t true_us, int cell) {
    changes_.emplace_back(true_us, timer::AssignBib{cell});
}

void StationJournalWriter::delete_time(std::int64_t true_us, int slot) {
    changes_.emplace_back(true_us, timer::DeleteTime{slot});
}

std::string StationJournalWriter::text() const {
    auto changes = changes_;
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    timer::RaceSettings settings;
    settings.ending_bib = ending_bib_;
    timer::RaceReplay replay;
    const std::int64_t first = changes.empty() ? 0 : changes.front().first;
    auto apply = [&](std::int64_t true_us, timer::ChangeValue value) {
        timer::RaceChange change{std::move(value), true_us + machine_.monotonic_offset_us,
                                 (kTrueEpochUs + true_us + machine_.wall_offset_us) / 1000};
        replay.apply(change);
    };
    apply(first - 60'000'000, timer::NewRace{settings});
    for (const auto& [true_us, value] : changes) {
        apply(true_us, value);
    }
    std::string out = timer::journal_header_line() + "\n";
    for (const std::string& line : replay.race().lines) {
        out += line + "\n";
    }
    return out;
}

}  // namespace talvorn::testing
