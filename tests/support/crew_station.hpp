// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crew/crew_address.hpp"
#include "crew/station_publisher.hpp"
#include "platform/clock.hpp"
#include "platform/journal_store.hpp"
#include "timer/journal/race_journal.hpp"
#include "timer/model/finish_corrections.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/model/race_keeper.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::testing {

// A crew station as the program wires it, without its screen: a state
// directory, the journal, the race keeper, and the publisher woken by the
// journal. Stopping it without ending the race stands for a kill: the
// unfinished journal stays, and start() takes the race up again as the
// program does after "Y" to the recovery question.
class CrewStation {
  public:
    CrewStation(std::filesystem::path state_directory, crew::StationSettings settings,
                std::optional<std::string> password = std::nullopt,
                crew::PublisherOptions options = quick_options());
    ~CrewStation();

    static crew::PublisherOptions quick_options();

    // Starts the journal and the publisher; with an unfinished journal on
    // disk, recovers its race first.
    void start();
    // Drops everything at once, ending no race (the publisher's last pass
    // runs, but a stopped or absent server gets nothing more).
    void stop();

    // The set-up screen's OK (bibs 1 to 300), then START unless `with_clock` is false.
    void new_race(bool with_clock = true);
    // A SPACE, and a click on a grid cell, at this instant of the station's
    // own monotonic clock (never before the last).
    void space_at(std::int64_t monotonic_us);
    void assign_at(int cell, std::int64_t monotonic_us);
    // The publisher alone goes (the station is cut off), then comes back.
    void cut_off();
    void reconnect();
    // One runner: a SPACE `gap_ms` after the last, then a click on its bib's cell.
    void finish(int cell, int gap_ms = 900);
    void end_race();  // the exit flow: the journal goes to the archive

    crew::StationPublisher& publisher() { return *publisher_; }
    timer::RaceJournal& journal() { return *journal_; }
    platform::ManualClock& clock() { return clock_; }
    const std::filesystem::path& directory() const { return directory_; }

  private:
    std::filesystem::path directory_;
    crew::StationSettings settings_;
    std::optional<std::string> password_;
    crew::PublisherOptions options_;
    platform::ManualClock clock_;
    timer::RaceSettings race_settings_;
    timer::FinishTable table_;
    timer::RaceClock race_clock_;
    timer::CorrectionHistory corrections_;
    std::unique_ptr<platform::JournalStore> store_;
    std::unique_ptr<timer::RaceJournal> journal_;
    std::unique_ptr<timer::RaceKeeper> keeper_;
    std::unique_ptr<crew::JournalShelf> shelf_;
    std::unique_ptr<crew::StationPublisher> publisher_;
};

// A stream's entries as the server holds them now.
struct StreamEntry {
    crew::EntryId id;
    std::string race;  // the entry's race field
    std::string line;
};
std::vector<StreamEntry> read_stream(const crew::CrewAddress& address, const std::string& key,
                                     const std::optional<std::string>& password = std::nullopt);

// The journals in a state directory as the files hold them, oldest first,
// the unfinished one last: each journal's whole lines.
std::vector<std::vector<std::string>> journal_files(const std::filesystem::path& state_directory);

// Waits (polling, bounded) for a condition another thread or process makes true.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace talvorn::testing
