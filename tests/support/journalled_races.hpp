// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "support/finish_operator.hpp"
#include "support/memory_file_system.hpp"
#include "timer/archive/kept_races.hpp"
#include "timer/archive/stream_check.hpp"

namespace talvorn::testing {

// One race as its journal was written, entry by entry: what the two streams
// hold as the race stands, and who each entry really is.
struct WrittenRace {
    timer::RaceStreams streams;          // as the program's table holds them
    std::vector<int> time_runner;        // each time's runner; -1 a second SPACE
    std::vector<int> bib_runner;         // each bib's runner; -1 a stray click
    std::vector<double> bib_baseline_s;  // the lag's baseline for each bib's runner
    bool ended_with_restart = false;
};

// Where a planted slip stands in the race as written: the kind a finding
// must give and the place (the slot, in its own stream, of the entry the slip
// made or of the one left without a partner).
struct SlipInRace {
    timer::SlipKind kind = timer::SlipKind::MissingTime;
    int place = 0;
};
SlipInRace slip_in_race(const PlannedSlip& slip, const WrittenRace& race);

// Races written one after another into one state folder on a memory file
// system through the program's own journal writer (RaceJournal, RaceKeeper,
// JournalStore), each change at its operator's stamp, and read back as
// `talvorn2 --check` reads them.
class JournalledRaces {
  public:
    JournalledRaces();
    ~JournalledRaces();
    JournalledRaces(const JournalledRaces&) = delete;
    JournalledRaces& operator=(const JournalledRaces&) = delete;

    // When the next race's clock may start: a minute after the last race.
    std::int64_t next_start_us() const;
    // The set-up screen's OK with bibs 1 to `entries` on the grid, the clock
    // started at `start_us`, every action, the clock stopped; then Restart
    // (back to the set-up screen, the race's journal archived), or the exit
    // flow's end of the race, or nothing (the journal left unfinished: only
    // for the last race).
    enum class Ending { Restart, Exit, Unfinished };
    WrittenRace write(const OperatorRun& run, int entries, std::int64_t start_us, Ending ending);

    // Every race of the state folder, oldest first, read back through the
    // same path as `--check`.
    std::vector<timer::KeptRace> read_back();

  private:
    struct Writer;
    MemoryFileSystem files_;
    std::unique_ptr<Writer> writer_;
};

inline const std::filesystem::path kJournalledStateFolder = "/mem/state";

}  // namespace talvorn::testing
