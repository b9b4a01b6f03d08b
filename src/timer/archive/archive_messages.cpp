// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/archive_messages.hpp"

#include <algorithm>

namespace talvorn::timer {

std::string race_called(const ArchiveRequest& request) {
    return request.race ? "race " + std::to_string(*request.race) : "the unfinished race";
}

int archive_failure(std::ostream& err, std::string_view program_name, const std::string& text) {
    err << program_name << ": " << text << "\n" << std::flush;
    return kArchiveFailedStatus;
}

const KeptRace* requested_race(const std::vector<KeptRace>& kept, const ArchiveRequest& request,
                               std::string_view program_name, std::ostream& err) {
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const KeptRace& race) {
        return race.number == request.race;
    });
    if (found != kept.end()) {
        return &*found;
    }
    const std::string which = request.race ? race_called(request) : "unfinished race";
    archive_failure(err, program_name,
                    "no " + which + " is kept; '" + std::string(program_name) +
                        " --races' lists the races kept");
    return nullptr;
}

}  // namespace talvorn::timer
