// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "timer/archive/archive_commands.hpp"
#include "timer/archive/kept_races.hpp"

namespace talvorn::timer {

// `--export-journal N FILE`: race N's journal copied as it is, its text
// without the zeros an unfinished journal keeps for appends, so a station
// without a network hands its race to the desk on a USB stick. An existing
// FILE is replaced only with --force. 0, or kArchiveFailedStatus with a message.
int export_journal(const ArchiveRequest& request, const std::vector<KeptRace>& kept,
                   const ArchivePlaces& places, std::string_view program_name, std::ostream& out,
                   std::ostream& err);

}  // namespace talvorn::timer
