// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/crew_desk.hpp"

#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "crew/crew_password.hpp"
#include "crew/crew_reader.hpp"
#include "crew/redis_connection.hpp"
#include "platform/stop_signals.hpp"
#include "results/crew_copy.hpp"
#include "results/crew_merge.hpp"
#include "results/crew_races.hpp"
#include "results/merge_desk.hpp"

namespace talvorn::results {

namespace {

constexpr std::string_view kProgram = "talvorn-results: ";
constexpr int kPageSize = 1000;                           // stream entries read at a time
constexpr int kWaitMs = 500;                              // a watch's longest wait for a line
constexpr auto kRetry = std::chrono::milliseconds(1000);  // between tries to reach the server

class CrewDesk {
  public:
    CrewDesk(const Options& options, DeskServices& services)
        : options_(options),
          services_(services),
          address_(*crew::parse_crew_address(options.crew).address),
          folder_(copy_folder(address_.crew)) {}

    int run() {
        const auto password = crew::read_crew_password(crew::password_source_from_environment());
        if (!password.error.empty()) {
            return fail(password.error);
        }
        password_ = password.password;
        for (const std::string& name : copied_stations(services_.fs, folder_)) {
            auto copy = load_copy(services_.fs, folder_, name);
            if (auto* error = std::get_if<InputError>(&copy)) {
                return fail(error->describe() + " (move it aside to read the stream again)");
            }
            copies_[name] = std::get<StationCopy>(std::move(copy));
        }
        connect();
        sync();
        int status = 1;
        if (!copies_.empty()) {
            status = produce(true);
        } else if (options_.watch && connection_) {
            // A watching desk may be started before the crew: it waits for its stations.
            services_.err << kProgram << "crew " << address_.crew
                          << " has no station yet: waiting for its stations\n";
            services_.err.flush();
        } else {
            return fail(connection_ ? "crew " + address_.crew + " has no station yet"
                                    : "no copy of crew " + address_.crew + " in " + folder_ +
                                          "/ to work from");
        }
        if (!options_.watch) {
            return status;
        }
        platform::StopSignals stop;
        while (!stop.requested()) {
            if (!wait_for_lines(stop)) {
                continue;
            }
            if (sync()) {
                status = produce(false);
            }
        }
        return status;
    }

  private:
    int fail(const std::string& message) {
        services_.err << kProgram << message << '\n';
        services_.err.flush();
        return 1;
    }
    void warn(const std::string& message) {
        services_.err << kProgram << "warning: " << message << '\n';
        services_.err.flush();
    }

    void connect() {
        auto outcome = crew::RedisConnection::open(address_, password_);
        if (!outcome.connection) {
            if (!offline_told_) {
                warn(outcome.message + "; working from the copy in " + folder_ + "/");
                offline_told_ = true;
            }
            return;
        }
        connection_ = std::move(outcome.connection);
        reader_ = std::make_unique<crew::CrewReader>(*connection_, address_.crew);
        if (offline_told_) {
            services_.err << kProgram << "reached " << crew::describe_server(address_)
                          << " again\n";
            offline_told_ = false;
        }
    }

    void lose_link() {
        warn(reader_->error() + "; working from the copy in " + folder_ + "/");
        offline_told_ = true;
        reader_.reset();
        connection_.reset();
    }

    // Reads what the server holds beyond the copy; true when the copy grew.
    bool sync() {
        if (!reader_) {
            return false;
        }
        auto names = reader_->stations();
        if (!names) {
            lose_link();
            return false;
        }
        bool grew = false;
        for (const std::string& name : *names) {
            StationCopy& copy = copies_[name];
            copy.name = name;
            auto role = reader_->role(name);
            if (!role) {
                lose_link();
                return grew;
            }
            bool changed = !role->empty() && *role != copy.role;
            if (changed) {
                copy.role = *role;
            }
            for (;;) {
                const std::optional<crew::EntryId> last =
                    copy.entries.empty() ? std::nullopt
                                         : std::optional<crew::EntryId>(copy.entries.back().id);
                auto page = reader_->entries_after(name, last, kPageSize);
                if (!page) {
                    lose_link();
                    return grew;
                }
                copy.entries.insert(copy.entries.end(), page->entries.begin(), page->entries.end());
                changed = changed || !page->entries.empty();
                if (page->read < kPageSize) {
                    break;
                }
            }
            if (changed) {
                grew = true;
                if (auto problem = save_copy(services_.fs, folder_, copy)) {
                    warn(*problem + ": the desk goes on, but its copy is behind");
                }
            }
        }
        return grew;
    }

    bool wait_for_lines(platform::StopSignals& stop) {
        if (!reader_) {
            if (stop.wait_for(kRetry)) {
                return false;
            }
            connect();
            return reader_ != nullptr;
        }
        if (copies_.empty()) {
            // No stream to wait on yet: look for stations now and then.
            return !stop.wait_for(std::chrono::milliseconds(kWaitMs));
        }
        std::vector<std::pair<std::string, std::optional<crew::EntryId>>> last;
        for (const auto& [name, copy] : copies_) {
            last.emplace_back(name, copy.entries.empty()
                                        ? std::nullopt
                                        : std::optional<crew::EntryId>(copy.entries.back().id));
        }
        auto arrived = reader_->wait_for_entries(last, kWaitMs);
        if (!arrived) {
            lose_link();
            return false;
        }
        // A new station joins without a line in a stream already known: look
        // now and then even when nothing arrived.
        return *arrived || ++quiet_waits_ % 4 == 0;
    }

    int produce(bool first) {
        std::vector<StationCopy> copies;
        for (const auto& [name, copy] : copies_) {
            copies.push_back(copy);
        }
        const CrewRaces races = races_of_crew(copies);
        if (first || races.races.size() != listed_) {
            for (const auto& problem : races.problems) {
                warn(problem);
            }
            services_.err << race_list_text(races);
            listed_ = races.races.size();
        }
        if (races.races.empty()) {
            return fail("no race of crew " + address_.crew + " can be read yet");
        }
        const int wanted = options_.race.value_or(static_cast<int>(races.races.size()));
        if (wanted > static_cast<int>(races.races.size())) {
            return fail("crew " + address_.crew + " has no race " + std::to_string(wanted) +
                        ": it has " + std::to_string(races.races.size()));
        }
        const CrewRace& race = races.races[static_cast<std::size_t>(wanted - 1)];
        auto merged = merge_stations(race.stations, options_.primary);
        if (auto* message = std::get_if<std::string>(&merged)) {
            return fail("race " + std::to_string(wanted) + ": " + *message);
        }
        std::vector<std::string> inputs;
        for (const auto& [name, copy] : copies_) {
            inputs.push_back(folder_ + "/" + name + ".stream");
        }
        // While following a race, its figures are told again only when its
        // conflicts change: a live desk's log is read by people.
        const MergedRace& race_merged = std::get<MergedRace>(merged);
        const bool quiet = !first && race_merged.conflicts.size() == told_conflicts_;
        told_conflicts_ = race_merged.conflicts.size();
        return write_merged_race(race_merged, options_, services_, inputs, quiet);
    }

    const Options& options_;
    DeskServices& services_;
    crew::CrewAddress address_;
    std::string folder_;
    std::optional<std::string> password_;
    std::unique_ptr<crew::RedisConnection> connection_;
    std::unique_ptr<crew::CrewReader> reader_;
    std::map<std::string, StationCopy> copies_;
    bool offline_told_ = false;
    std::size_t listed_ = 0;
    int quiet_waits_ = 0;
    std::size_t told_conflicts_ = 0;
};

}  // namespace

int run_crew_desk(const Options& options, DeskServices& services) {
    return CrewDesk(options, services).run();
}

}  // namespace talvorn::results
