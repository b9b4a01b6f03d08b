// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/crew_races.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/local_time.hpp"

namespace talvorn::results {

namespace {

// One race of one station's stream.
struct StreamRace {
    Station station;
    std::uint64_t race = 0;
    std::size_t lines = 0;
};

bool same_bibs(const Station& a, const Station& b) {
    return a.race.settings.starting_bib == b.race.settings.starting_bib &&
           a.race.settings.ending_bib == b.race.settings.ending_bib;
}

// The station's races, each its journal as the stream carries it; a race
// sent again (the same first lines under a new number, after a server lost
// its data) counts once, as its fuller copy.
std::vector<StreamRace> races_of_stream(const StationCopy& copy, StationRole role,
                                        std::vector<std::string>& problems) {
    std::map<std::uint64_t, std::vector<const crew::StreamEntry*>> by_race;
    for (const auto& entry : copy.entries) {
        by_race[entry.id.race].push_back(&entry);
    }
    std::vector<StreamRace> races;
    std::map<std::string, std::size_t> by_opening;  // first three lines -> index in races
    for (const auto& [number, entries] : by_race) {
        std::string text;
        std::string opening;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            text += entries[k]->line + "\n";
            if (k < 3) {
                opening += entries[k]->line + "\n";
            }
        }
        const std::string called = copy.name + " race " + std::to_string(number);
        auto read = station_from_journal({copy.name, role, called}, text);
        if (auto* error = std::get_if<InputError>(&read)) {
            problems.push_back(error->describe());
            continue;
        }
        StreamRace race{std::get<Station>(std::move(read)), number, entries.size()};
        if (auto seen = by_opening.find(opening); seen != by_opening.end()) {
            if (races[seen->second].lines <= race.lines) {
                races[seen->second] = std::move(race);
            }
            continue;
        }
        by_opening[opening] = races.size();
        races.push_back(std::move(race));
    }
    return races;
}

std::int64_t start_of(const Station& s) {
    return s.start_wall_ms.value_or(s.first_wall_ms);
}

}  // namespace

CrewRaces races_of_crew(const std::vector<StationCopy>& copies) {
    CrewRaces crew;
    std::vector<StreamRace> timers;
    std::vector<StreamRace> bibs;
    for (const StationCopy& copy : copies) {
        const auto role = crew::parse_role(copy.role);
        if (!role) {
            crew.problems.push_back("station " + copy.name + " names no role the desk knows (\"" +
                                    copy.role + "\"): its stream is kept but not merged");
            continue;
        }
        for (auto& race : races_of_stream(copy, *role, crew.problems)) {
            (*role == StationRole::Bibs ? bibs : timers).push_back(std::move(race));
        }
    }
    std::stable_sort(timers.begin(), timers.end(), [](const StreamRace& a, const StreamRace& b) {
        return start_of(a.station) < start_of(b.station);
    });
    for (auto& timer : timers) {
        const std::int64_t start = start_of(timer.station);
        // A timer's second race within the window is a race of its own.
        CrewRace* joined = nullptr;
        if (!crew.races.empty() && start - crew.races.back().start_wall_ms <= kSameStartMs) {
            const auto& others = crew.races.back().stations;
            const bool has_it = std::any_of(others.begin(), others.end(), [&](const Station& s) {
                return s.name == timer.station.name;
            });
            joined = has_it ? nullptr : &crew.races.back();
        }
        if (joined == nullptr) {
            crew.races.push_back({0, start, {}});
            joined = &crew.races.back();
        }
        joined->stations.push_back(std::move(timer.station));
    }
    for (auto& entry : bibs) {
        const std::int64_t when =
            entry.station.first_bib_wall_ms.value_or(entry.station.first_wall_ms);
        CrewRace* best = nullptr;
        bool best_same = false;
        for (auto& race : crew.races) {
            if (race.start_wall_ms > when) {
                continue;
            }
            const bool same =
                std::any_of(race.stations.begin(), race.stations.end(),
                            [&](const Station& s) { return same_bibs(s, entry.station); });
            if (best == nullptr || (same && !best_same) || (same == best_same)) {
                best = &race;
                best_same = same;
            }
        }
        if (best == nullptr) {
            crew.races.push_back({0, when, {}});
            best = &crew.races.back();
        }
        best->stations.push_back(std::move(entry.station));
    }
    std::stable_sort(
        crew.races.begin(), crew.races.end(),
        [](const CrewRace& a, const CrewRace& b) { return a.start_wall_ms < b.start_wall_ms; });
    for (std::size_t k = 0; k < crew.races.size(); ++k) {
        crew.races[k].number = static_cast<int>(k) + 1;
    }
    return crew;
}

std::string race_list_text(const CrewRaces& races) {
    std::string text;
    for (const CrewRace& race : races.races) {
        text += "race " + std::to_string(race.number) + ": started " +
                platform::local_time_text(race.start_wall_ms, {}) + ", " +
                std::to_string(race.stations.size()) + " station" +
                (race.stations.size() == 1 ? "" : "s") + ":";
        for (std::size_t k = 0; k < race.stations.size(); ++k) {
            const Station& s = race.stations[k];
            text += (k == 0 ? " " : ", ") + s.name + " (" + std::string(crew::role_name(s.role)) +
                    ", " + std::to_string(s.streams.times.size()) + " times, " +
                    std::to_string(s.streams.bibs.size()) + " bibs)";
        }
        text += "\n";
    }
    return text;
}

}  // namespace talvorn::results
