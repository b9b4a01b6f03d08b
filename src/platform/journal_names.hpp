// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvorn::platform {

// The names the journal store gives its files, and the local-time stamps in
// them (see journal_store.hpp for the layout of the state directory).

// What is set aside from under the journal's name: "set-aside-YYYYMMDD-HHMMSS-N".
inline constexpr std::string_view kSetAsidePrefix = "set-aside-";

struct ArchiveName {
    long long sequence = 0;
    std::string_view stamp;  // YYYYMMDD-HHMMSS, local time at archiving
};

// The parts of an archive name "race-NNNNNN-YYYYMMDD-HHMMSS.journal"; none for
// any other name, which is then never touched.
std::optional<ArchiveName> parse_archive_name(std::string_view name);

// The wall-clock instant (ms) of an archive name's local-time stamp.
std::int64_t stamp_wall_clock_ms(std::string_view stamp);

// Local time of a wall-clock instant as a name holds it: "20261218-140211".
std::string name_stamp(std::int64_t wall_clock_ms);

// "race-000042-20261218-140211.journal"
std::string archive_name(long long sequence, std::int64_t wall_clock_ms);

// Whether `name` is a temporary file made for the file `target` (".target."
// and six letters or digits, as mkstemp makes it): a kill while the file was
// written leaves one behind.
bool is_temporary_of(std::string_view name, std::string_view target);

}  // namespace talvorn::platform
