// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/crew_station.hpp"

#include <algorithm>
#include <thread>

#include "crew/journal_shelf.hpp"
#include "crew/redis_connection.hpp"
#include "support/files.hpp"
#include "timer/journal/journal_reading.hpp"
#include "timer/journal/race_recovery.hpp"

namespace talvorn::testing {

namespace fs = std::filesystem;

CrewStation::CrewStation(fs::path state_directory, crew::StationSettings settings,
                         std::optional<std::string> password, crew::PublisherOptions options)
    : directory_(std::move(state_directory)),
      settings_(std::move(settings)),
      password_(std::move(password)),
      options_(options),
      race_clock_(clock_) {}

CrewStation::~CrewStation() {
    stop();
}

crew::PublisherOptions CrewStation::quick_options() {
    crew::PublisherOptions options;
    options.connect.connect_timeout = std::chrono::milliseconds(300);
    options.connect.command_timeout = std::chrono::milliseconds(300);
    options.retry = std::chrono::milliseconds(50);
    options.batch = 16;  // several round trips even for a short race
    // Longer than any wait of a test: a restarted station that did not know
    // its own claim would wait it out, and fail.
    options.name_claim = std::chrono::seconds(60);
    return options;
}

void CrewStation::start() {
    race_settings_ = {};
    table_ = {};
    corrections_ = {};
    race_clock_ = timer::RaceClock(clock_);
    store_ = std::make_unique<platform::JournalStore>(directory_);
    journal_ = std::make_unique<timer::RaceJournal>(*store_, clock_, "test-boot");
    keeper_ = std::make_unique<timer::RaceKeeper>(
        timer::RaceModel{race_settings_, table_, race_clock_, corrections_}, clock_,
        journal_.get());
    shelf_ = std::make_unique<crew::JournalShelf>(directory_);
    publisher_ = std::make_unique<crew::StationPublisher>(settings_, password_, *shelf_,
                                                          shelf_->highest_archive() + 1, options_);
    journal_->set_written_listener([publisher = publisher_.get()] { publisher->wake(); });

    std::string text;
    if (store_->read_unfinished(text) == platform::JournalStatus::Ok && !text.empty()) {
        const timer::JournalReading reading = timer::read_journal(text);
        if (reading.race) {
            timer::recover(*reading.race, race_settings_, table_, corrections_, race_clock_, clock_,
                           "test-boot");
            journal_->resume_race(reading.race->lines);
            if (race_clock_.running()) {
                keeper_->apply(timer::RaceChange{timer::ClockStart{race_clock_.read_base()},
                                                 race_clock_.start_us(), 0});
            }
        }
    }
}

void CrewStation::stop() {
    if (journal_) {
        journal_->set_written_listener(nullptr);
    }
    publisher_.reset();
    keeper_.reset();
    journal_.reset();
    shelf_.reset();
    store_.reset();
}

void CrewStation::new_race(bool with_clock) {
    timer::RaceSettings settings;
    settings.ending_bib = "0300";
    keeper_->apply(timer::RaceChange{timer::NewRace{settings}, clock_.monotonic_us(), 0});
    clock_.advance_us(1'000'000);
    if (with_clock) {
        keeper_->apply(timer::RaceChange{timer::ClockStart{}, clock_.monotonic_us(), 0});
    }
}

void CrewStation::space_at(std::int64_t monotonic_us) {
    clock_.advance_us(std::max<std::int64_t>(0, monotonic_us - clock_.monotonic_us()));
    const std::int64_t space = clock_.monotonic_us();
    journal_->record_arrival(space);
    keeper_->apply(timer::RaceChange{timer::RecordTime{}, space, 0});
}

void CrewStation::assign_at(int cell, std::int64_t monotonic_us) {
    clock_.advance_us(std::max<std::int64_t>(0, monotonic_us - clock_.monotonic_us()));
    keeper_->apply(timer::RaceChange{timer::AssignBib{cell}, clock_.monotonic_us(), 0});
}

void CrewStation::cut_off() {
    journal_->set_written_listener(nullptr);
    publisher_.reset();
}

void CrewStation::reconnect() {
    publisher_ = std::make_unique<crew::StationPublisher>(settings_, password_, *shelf_,
                                                          shelf_->highest_archive() + 1, options_);
    journal_->set_written_listener([publisher = publisher_.get()] { publisher->wake(); });
    publisher_->wake();
}

void CrewStation::finish(int cell, int gap_ms) {
    clock_.advance_us(static_cast<std::int64_t>(gap_ms) * 1000);
    const std::int64_t space = clock_.monotonic_us();
    journal_->record_arrival(space);
    keeper_->apply(timer::RaceChange{timer::RecordTime{}, space, 0});
    clock_.advance_us(300'000);
    keeper_->apply(timer::RaceChange{timer::AssignBib{cell}, clock_.monotonic_us(), 0});
}

void CrewStation::end_race() {
    journal_->end_race();
}

std::vector<StreamEntry> read_stream(const crew::CrewAddress& address, const std::string& key,
                                     const std::optional<std::string>& password) {
    std::vector<StreamEntry> out;
    crew::ConnectOutcome outcome = crew::RedisConnection::open(address, password);
    if (!outcome.connection) {
        return out;
    }
    const auto reply = outcome.connection->command({"XRANGE", key, "-", "+"});
    if (!reply) {
        return out;
    }
    for (const crew::RedisReply& entry : reply->elements) {
        StreamEntry each{
            crew::parse_entry_id(entry.elements[0].text).value_or(crew::EntryId{}), {}, {}};
        const auto& fields = entry.elements[1].elements;
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
            if (fields[i].text == "race") {
                each.race = fields[i + 1].text;
            } else if (fields[i].text == "line") {
                each.line = fields[i + 1].text;
            }
        }
        out.push_back(std::move(each));
    }
    return out;
}

std::vector<std::vector<std::string>> journal_files(const fs::path& state_directory) {
    std::vector<fs::path> paths;
    if (fs::is_directory(state_directory / "archive")) {
        for (const auto& entry : fs::directory_iterator(state_directory / "archive")) {
            if (entry.path().extension() == ".journal") {
                paths.push_back(entry.path());
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    if (fs::exists(state_directory / "race-current.journal")) {
        paths.push_back(state_directory / "race-current.journal");
    }
    std::vector<std::vector<std::string>> out;
    for (const fs::path& path : paths) {
        std::string text = read_bytes(path);
        text.resize(std::min(text.size(), text.find('\0')));
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        out.push_back(std::move(lines));
    }
    return out;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace talvorn::testing
