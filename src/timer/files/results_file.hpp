// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timer/model/finish_table.hpp"

namespace talvorn::timer {

// The working copy in the current directory when the results go to drive A:.
inline constexpr std::string_view kTemporaryResultsName = "TEMPTV.TXT";
inline constexpr std::size_t kResultsLineLength = 16;

// "0027     12 04.5": bib as 4 digits (0000 none, 9999 unknown), 5 blanks,
// minutes as 2 digits, a blank, seconds and tenths as "SS.T".
std::string results_line(const FinishSlot& slot);

// One line per slot that holds a bib or a time, in slot order: line n is place n.
std::vector<std::string> results_lines(const FinishTable& table);

// The file save name as typed, without the blanks that pad the field.
std::string typed_file_name(std::string_view file_save_name);

// "A:\" and the file save name up to its first blank, cut to 12 characters:
// "RESULTS2025.TXT" gives "A:\RESULTS2025.".
std::string diskette_name(std::string_view file_save_name);

// Where a diskette name lands in the drive's root directory; nullopt when the
// name would leave the root (a "/" in it, "." or "..") or names nothing.
std::optional<std::filesystem::path> diskette_path(std::string_view diskette_name,
                                                   const std::filesystem::path& drive_root);

}  // namespace talvorn::timer
