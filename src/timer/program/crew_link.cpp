// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/program/crew_link.hpp"

namespace talvorn::timer {

CrewLinkOfRun::CrewLinkOfRun(const CrewSetup& setup, const std::filesystem::path& state_directory,
                             RaceJournal& journal)
    : journal_(journal), shelf_(std::make_unique<crew::JournalShelf>(state_directory)) {
    // The race unfinished now, or the next one, is where an unknown stream begins.
    const long long scope_floor = shelf_->highest_archive() + 1;
    publisher_ = std::make_unique<crew::StationPublisher>(setup.station, setup.password, *shelf_,
                                                          scope_floor, setup.options);
    journal_.set_written_listener([publisher = publisher_.get()] { publisher->wake(); });
    publisher_->wake();  // a race taken up, or one that ended offline, goes out at once
}

CrewLinkOfRun::~CrewLinkOfRun() {
    journal_.set_written_listener(nullptr);
    publisher_.reset();
}

}  // namespace talvorn::timer
