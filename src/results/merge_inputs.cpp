// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_inputs.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "crew/crew_address.hpp"
#include "timer/archive/journal_streams.hpp"
#include "timer/journal/journal_text.hpp"

namespace talvorn::results {

namespace {

struct LineClock {
    std::int64_t wall_ms = 0;
    std::int64_t stamp_us = 0;
    std::string_view entry;
};

// "<wall-clock time> <stamp> <entry>"; none for the format line or a line
// not in that form.
std::optional<LineClock> line_clock(std::string_view line) {
    const auto first = line.find(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto second = line.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto wall = timer::wall_clock_of(line.substr(0, first));
    const auto stamp =
        timer::number_of(timer::Token{std::string(line.substr(first + 1, second - first - 1))});
    if (!wall || !stamp) {
        return std::nullopt;
    }
    return LineClock{*wall, *stamp, line.substr(second + 1)};
}

}  // namespace

std::variant<StationSource, std::string> parse_station_source(std::string_view operand) {
    const std::string shown = "\"" + std::string(operand) + "\"";
    const auto equals = operand.find('=');
    const auto colon = operand.find(':', equals == std::string_view::npos ? 0 : equals);
    const bool named = equals != std::string_view::npos && colon != std::string_view::npos &&
                       crew::is_valid_name(operand.substr(0, equals));
    StationSource source;
    if (!named) {
        // FILE alone: the station is the file's name.
        source.file = std::string(operand);
        source.name = std::filesystem::path(source.file).stem().string();
        if (source.file.empty()) {
            return std::string("a station journal's name is empty");
        }
        if (!crew::is_valid_name(source.name)) {
            return "cannot name a station after " + shown +
                   ": give it as NAME=ROLE:FILE (a name of 1 to 32 letters, digits, _ or -)";
        }
        return source;
    }
    source.name = std::string(operand.substr(0, equals));
    const auto role = crew::parse_role(operand.substr(equals + 1, colon - equals - 1));
    if (!role) {
        return "the role in " + shown + " must be full, times or bibs";
    }
    source.role = *role;
    source.file = std::string(operand.substr(colon + 1));
    if (source.file.empty()) {
        return "the journal file in " + shown + " is empty";
    }
    return source;
}

std::variant<Station, InputError> station_from_journal(const StationSource& source,
                                                       std::string_view text) {
    const timer::JournalReading reading = timer::read_journal(text);
    if (!reading.race) {
        switch (reading.problem) {
            case timer::JournalProblem::NewerFormat:
                return InputError{source.file, 0, "a race journal of a newer Talvorn"};
            case timer::JournalProblem::NoRace:
                return InputError{source.file, 0, "the journal holds no race"};
            default:
                return InputError{source.file, 0, "not a race journal that can be read"};
        }
    }
    Station station;
    station.name = source.name;
    station.role = source.role.value_or(StationRole::Full);
    station.race = *reading.race;
    auto streams = timer::streams_of_race(station.race);
    if (!streams) {
        return InputError{source.file, 0, "the journal's times and bibs cannot be followed"};
    }
    station.streams = std::move(*streams);
    if (!source.role) {
        const bool times = !station.streams.times.empty();
        const bool bibs = !station.streams.bibs.empty();
        station.role = times ? (bibs ? StationRole::Full : StationRole::Times) : StationRole::Bibs;
    }

    std::vector<std::int64_t> relations;
    for (const std::string& line : station.race.lines) {
        const auto clock = line_clock(line);
        if (!clock) {
            continue;
        }
        if (relations.empty()) {
            station.first_wall_ms = clock->wall_ms;
        }
        relations.push_back(clock->wall_ms * 1000 - clock->stamp_us);
        if (!station.first_bib_wall_ms &&
            (clock->entry.starts_with("BIB SLOT ") || clock->entry.starts_with("UNKNOWN SLOT "))) {
            station.first_bib_wall_ms = clock->wall_ms;
        }
        if (!station.start_wall_ms && clock->entry.starts_with("START AT ")) {
            station.start_wall_ms = clock->wall_ms;
        }
    }
    if (!relations.empty()) {
        auto middle = relations.begin() + static_cast<std::ptrdiff_t>(relations.size() / 2);
        std::nth_element(relations.begin(), middle, relations.end());
        station.wall_minus_stamp_us = *middle;
    }
    return station;
}

}  // namespace talvorn::results
