// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "timer/model/race_change.hpp"

namespace talvorn::timer {

// One line of a format-2 journal, read back.
struct JournalLine {
    enum class Kind { Change, Boot, Arrival, LeftRunning };
    Kind kind = Kind::Change;
    RaceChange change;    // Change: settled as it was written; all kinds: stamp and wall time
    std::string boot_id;  // Boot
};

// None when the line is not one this format writes (a torn or edited line).
std::optional<JournalLine> parse_journal_line(std::string_view line);

}  // namespace talvorn::timer
