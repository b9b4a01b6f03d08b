// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvorn::testing {

// One finisher of a race log: bib and finish time in tenths of a second.
struct LoggedFinish {
    int bib = 0;
    int tenths = 0;
};

// Reads a finish log: "bib<TAB>m:ss" or "bib<TAB>h:mm:ss" per line.
std::vector<LoggedFinish> read_race_log(const std::filesystem::path& path);

}  // namespace talvorn::testing
