// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Floor: archive, a top floor, on journal, files and model. The kept races and
// the command-line work on them; it may not include session or screens, and
// program stands above it.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"
#include "timer/archive/archive_request.hpp"

namespace talvorn::timer {

// Where the commands look and write.
struct ArchivePlaces {
    platform::FileSystem& files;
    std::optional<std::filesystem::path> state_directory;  // none: no state directory
    std::filesystem::path working_directory;               // where FILE and file save names land
};

inline constexpr int kArchiveFailedStatus = 1;

// Runs the request: 0 on success, kArchiveFailedStatus with a message on `err`
// (no state directory, no such race, a journal that cannot be read, a file in
// the way without --force, a failed write). Reads the state directory only:
// no lock is taken and no journal touched, so a running timer goes on.
int run_archive_command(const ArchiveRequest& request, const ArchivePlaces& places,
                        std::string_view program_name, std::ostream& out, std::ostream& err);

// The same with this process's file system, state directory and current directory.
int run_archive_command(const ArchiveRequest& request, std::string_view program_name,
                        std::ostream& out, std::ostream& err);

}  // namespace talvorn::timer
