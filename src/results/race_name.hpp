// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"

namespace talvorn::results {

// The race name of the newest race in the timer's journals (the race in
// progress, then the archive, newest first) whose results file is `file`
// (compared without case, as the set-up screen's name). None when no journal
// names it; a journal that cannot be read is passed over.
std::optional<std::string> race_name_in_journals(platform::FileSystem& fs,
                                                 const std::string& folder, std::string_view file);

// The name of the last `RACE NAME "..." FILE "..."` line of a journal's
// text whose file is `file`.
std::optional<std::string> race_name_in_journal(std::string_view journal, std::string_view file);

}  // namespace talvorn::results
