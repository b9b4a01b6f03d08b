// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "timer/archive/archive_commands.hpp"
#include "timer/archive/kept_races.hpp"

namespace talvorn::timer {

// What the commands call the race a request names: "race 3", or "the
// unfinished race" when it names none.
std::string race_called(const ArchiveRequest& request);

// `program: text` on err; kArchiveFailedStatus.
int archive_failure(std::ostream& err, std::string_view program_name, const std::string& text);

// The kept race the request names; nullptr, with the message on err, when
// no such race is kept.
const KeptRace* requested_race(const std::vector<KeptRace>& kept, const ArchiveRequest& request,
                               std::string_view program_name, std::ostream& err);

}  // namespace talvorn::timer
