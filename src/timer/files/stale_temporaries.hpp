// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file_system.hpp"

namespace talvorn::timer {

// Every file the timer replaces in the race folder is written to a temporary
// file beside it first (".TALVORN.TXT.XXXXXX"); a failed write removes its
// own, but a kill mid-write leaves one behind. When the program ends, and
// nothing of its own is being written any more, the temporaries of the files
// it writes there (the results file of `file_save_name`, "TEMPTV.TXT", the
// report's text files, the copy spool) are removed. Nothing else is touched.
void remove_stale_temporaries(platform::FileSystem& files, const std::filesystem::path& folder,
                              std::string_view file_save_name);

}  // namespace talvorn::timer
