// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "crew/journal_shelf.hpp"
#include "crew/station_publisher.hpp"
#include "timer/journal/race_journal.hpp"
#include "timer/session/crew_setup.hpp"

namespace talvorn::timer {

// A station's link to its crew for one program run: the publisher, reading
// the state directory's journal files, woken by the journal after each sync.
// Ending it detaches it from the journal first, then lets the publisher send
// what the server still takes.
class CrewLinkOfRun {
  public:
    CrewLinkOfRun(const CrewSetup& setup, const std::filesystem::path& state_directory,
                  RaceJournal& journal);
    ~CrewLinkOfRun();
    CrewLinkOfRun(const CrewLinkOfRun&) = delete;
    CrewLinkOfRun& operator=(const CrewLinkOfRun&) = delete;

    const crew::StationPublisher& publisher() const { return *publisher_; }

  private:
    RaceJournal& journal_;
    std::unique_ptr<crew::JournalShelf> shelf_;
    std::unique_ptr<crew::StationPublisher> publisher_;
};

}  // namespace talvorn::timer
