// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvorn::crew {

inline constexpr int kDefaultRedisPort = 6379;
inline constexpr std::size_t kLongestName = 32;

// Where a crew meets: redis://HOST[:PORT]/CREW.
struct CrewAddress {
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = kDefaultRedisPort;
    std::string crew;
};

// A parse gives an address or a plain message saying what is wrong.
struct AddressParse {
    std::optional<CrewAddress> address;
    std::string error;
};

AddressParse parse_crew_address(std::string_view text);

// Crew and station names: 1 to 32 characters of A-Z, a-z, 0-9, '_' and '-',
// so a name can never reach outside its own keys.
bool is_valid_name(std::string_view name);
// Empty when `name` is valid; else "station name "x y" ...".
std::string name_problem(std::string_view what, std::string_view name);

// The crew's keys, all under "talvorn:CREW:".
std::string stations_key(std::string_view crew);
std::string station_info_key(std::string_view crew, std::string_view station);
std::string station_journal_key(std::string_view crew, std::string_view station);
// Held by the one running station of that name, with an expiry it renews.
std::string station_claim_key(std::string_view crew, std::string_view station);

// A stream entry's id "R-L": race R of the station, line L (1-based) of its journal.
struct EntryId {
    std::uint64_t race = 0;
    std::uint64_t line = 0;
    friend bool operator==(const EntryId&, const EntryId&) = default;
    friend auto operator<=>(const EntryId&, const EntryId&) = default;
};
std::string entry_id_text(const EntryId& id);
std::optional<EntryId> parse_entry_id(std::string_view text);

}  // namespace talvorn::crew
