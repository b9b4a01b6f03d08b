// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/crew_address.hpp"

#include <charconv>

namespace talvorn::crew {

namespace {

constexpr std::string_view kScheme = "redis://";
constexpr std::string_view kShape = "give the crew as redis://HOST[:PORT]/CREW";

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool is_host_char(char c) {
    return is_name_char(c) || c == '.';
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

AddressParse refuse(std::string message) {
    return AddressParse{std::nullopt, std::move(message)};
}

}  // namespace

bool is_valid_name(std::string_view name) {
    if (name.empty() || name.size() > kLongestName) {
        return false;
    }
    for (const char c : name) {
        if (!is_name_char(c)) {
            return false;
        }
    }
    return true;
}

std::string name_problem(std::string_view what, std::string_view name) {
    if (is_valid_name(name)) {
        return {};
    }
    return std::string(what) + " name \"" + std::string(name) +
           "\" is not 1 to 32 letters, digits, '_' or '-'";
}

AddressParse parse_crew_address(std::string_view text) {
    if (text.substr(0, kScheme.size()) != kScheme) {
        return refuse("crew address \"" + std::string(text) +
                      "\" does not start with redis://: " + std::string(kShape));
    }
    std::string_view rest = text.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return refuse("crew address \"" + std::string(text) +
                      "\" names no crew: " + std::string(kShape));
    }
    std::string_view authority = rest.substr(0, slash);
    const std::string_view crew_name = rest.substr(slash + 1);
    if (authority.find('@') != std::string_view::npos) {
        // A password here would show in `ps` to everyone on the machine.
        return refuse(
            "crew address holds a user or password: the password comes from "
            "TALVORN_CREW_PASSWORD or TALVORN_CREW_PASSWORD_FILE, never from the command line");
    }
    CrewAddress address;
    std::string_view port_text;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return refuse("crew address \"" + std::string(text) + "\" has an unclosed '['");
        }
        const std::string_view inside = authority.substr(1, close - 1);
        for (const char c : inside) {
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                             (c >= 'A' && c <= 'F') || c == ':' || c == '.';
            if (!hex) {
                return refuse("crew address \"" + std::string(text) +
                              "\" has no IPv6 address inside [ ]");
            }
        }
        address.host = std::string(inside);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return refuse("crew address \"" + std::string(text) + "\": " + std::string(kShape));
            }
            port_text = after.substr(1);
            if (port_text.empty()) {
                return refuse("crew address \"" + std::string(text) + "\" has an empty port");
            }
        }
    } else {
        const std::size_t colon = authority.find(':');
        address.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
            if (port_text.empty()) {
                return refuse("crew address \"" + std::string(text) + "\" has an empty port");
            }
        }
        for (const char c : address.host) {
            if (!is_host_char(c)) {
                return refuse("crew address \"" + std::string(text) + "\" has a host \"" +
                              address.host + "\" that is no host name or address");
            }
        }
    }
    if (address.host.empty()) {
        return refuse("crew address \"" + std::string(text) +
                      "\" names no host: " + std::string(kShape));
    }
    if (!port_text.empty()) {
        const auto port = decimal(port_text);
        if (!port || *port < 1 || *port > 65535) {
            return refuse("crew address \"" + std::string(text) + "\" has a port \"" +
                          std::string(port_text) + "\" that is not 1 to 65535");
        }
        address.port = static_cast<int>(*port);
    }
    if (crew_name.empty()) {
        return refuse("crew address \"" + std::string(text) +
                      "\" names no crew: " + std::string(kShape));
    }
    if (std::string problem = name_problem("crew", crew_name); !problem.empty()) {
        return refuse(std::move(problem));
    }
    address.crew = std::string(crew_name);
    return AddressParse{std::move(address), {}};
}

std::string stations_key(std::string_view crew) {
    return "talvorn:" + std::string(crew) + ":stations";
}

std::string station_info_key(std::string_view crew, std::string_view station) {
    return "talvorn:" + std::string(crew) + ":station:" + std::string(station) + ":info";
}

std::string station_journal_key(std::string_view crew, std::string_view station) {
    return "talvorn:" + std::string(crew) + ":station:" + std::string(station) + ":journal";
}

std::string station_claim_key(std::string_view crew, std::string_view station) {
    return "talvorn:" + std::string(crew) + ":station:" + std::string(station) + ":claim";
}

std::string entry_id_text(const EntryId& id) {
    return std::to_string(id.race) + "-" + std::to_string(id.line);
}

std::optional<EntryId> parse_entry_id(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto race = decimal(text.substr(0, dash));
    const auto line = decimal(text.substr(dash + 1));
    if (!race || !line) {
        return std::nullopt;
    }
    return EntryId{*race, *line};
}

}  // namespace talvorn::crew
