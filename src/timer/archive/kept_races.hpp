// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "timer/journal/journal_reading.hpp"

namespace talvorn::timer {

// One race the state directory keeps: an archived journal, or the unfinished one.
struct KeptRace {
    // The archive's own counter from its name (race-NNNNNN-...), so a race keeps
    // its number while newer ones come and older ones go; none for the unfinished one.
    std::optional<long long> number;
    std::filesystem::path path;
    std::string archived_date;  // "2026-12-18" from the archive's name ("" unfinished)
    std::optional<ReplayedRace> race;
    std::string problem;  // why the race cannot be read back ("" when it can)

    bool unfinished() const { return !number; }
};

// Every archived race, oldest first, then the unfinished one when there is
// one. Reads only: never locks, moves or writes anything in the directory, so
// a timer running on it goes on undisturbed.
std::vector<KeptRace> kept_races(platform::FileSystem& files,
                                 const std::filesystem::path& state_directory);

// The text of a journal file up to its first zero byte (an unfinished journal
// keeps zeros ahead of its text); the reason in `problem` when it cannot be read.
std::optional<std::string> read_journal_file(platform::FileSystem& files,
                                             const std::filesystem::path& path,
                                             std::string& problem);

}  // namespace talvorn::timer
