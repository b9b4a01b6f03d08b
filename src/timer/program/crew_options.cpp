// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/program/crew_options.hpp"

#include "crew/crew_password.hpp"

namespace talvorn::timer {

namespace {

std::optional<std::string> take(std::optional<std::string>& slot, const char* name,
                                const char* value) {
    if (slot) {
        return std::string("option '--") + name + "' given twice";
    }
    slot = value == nullptr ? "" : value;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> take_crew_option(CrewOptions& options, CrewOption option,
                                            const char* value) {
    switch (option) {
        case CrewOption::Crew:
            return take(options.crew, "crew", value);
        case CrewOption::Station:
            return take(options.station, "station", value);
        case CrewOption::Role:
            return take(options.role, "role", value);
        case CrewOption::Password:
            break;
    }
    return std::string(
               "the crew password is never given on the command line, where ps shows "
               "it to everyone: set ") +
           crew::kPasswordFileVariable + " to a file only you can read, or " +
           crew::kPasswordVariable;
}

CrewParse crew_station(const CrewOptions& options) {
    if (!options.any()) {
        return {};
    }
    if (!options.crew) {
        return {std::nullopt, std::string("option '--") + (options.station ? "station" : "role") +
                                  "' goes with '--crew redis://HOST[:PORT]/CREW'"};
    }
    const crew::AddressParse address = crew::parse_crew_address(*options.crew);
    if (!address.address) {
        return {std::nullopt, address.error};
    }
    if (!options.station) {
        return {std::nullopt,
                "option '--crew' needs '--station NAME' (the name this machine "
                "goes by in the crew)"};
    }
    if (std::string problem = crew::name_problem("station", *options.station); !problem.empty()) {
        return {std::nullopt, std::move(problem)};
    }
    crew::StationRole role = crew::StationRole::Full;
    if (options.role) {
        const auto parsed = crew::parse_role(*options.role);
        if (!parsed) {
            return {std::nullopt, "role \"" + *options.role + "\" is not full, times or bibs"};
        }
        role = *parsed;
    }
    return {crew::StationSettings{*address.address, *options.station, role}, {}};
}

}  // namespace talvorn::timer
