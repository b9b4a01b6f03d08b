// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file_status.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::print {

// Whether a failed write failed for lack of room: a status starting with "2", or the
// out-of-space status (a full disk, a quota, a file too large).
bool is_out_of_space(const platform::FileStatus& status);

// "OUT OF DISK SPACE FOR COPIES", for a failed write on the text file or the spool.
void tell_out_of_disk_space(screen::ScreenServices& screen);

// A file named in a 16-character field, as typed: trailing spaces are padding, and a name
// without a directory is in the working directory.
std::filesystem::path file_in(const std::filesystem::path& working_directory,
                              std::string_view name_field);

}  // namespace talvorn::print
