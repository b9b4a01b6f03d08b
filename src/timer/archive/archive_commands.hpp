// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace talvorn::timer {

// `--races`: list the kept races. `--export N [FILE]`: write race N's results
// file. `--check [N]`: where its times and bibs part ways.
struct ArchiveRequest {
    enum class Kind { ListRaces, ExportRace, CheckRace };
    Kind kind = Kind::ListRaces;
    std::optional<long long> race;  // the race's number; none: the unfinished race ("current")
    std::string file;               // where to write it; empty: its file save name, here
    bool force = false;             // replace a file that is there
    bool repair = false;            // export with the check's proposed edits applied
    bool latest = false;            // --check without N: the unfinished race, else the latest
};

// What the command line gave: a request, or the complaint of a usage error.
struct ArchiveParse {
    std::optional<ArchiveRequest> request;
    std::string complaint;
};

// The archive's options as the command line parser found them.
enum class ArchiveOption { Races, Export, Force, Check, Repair };

struct ArchiveOptions {
    bool races = false;
    std::optional<std::string> export_number;  // --export's value, as given
    bool force = false;
    bool check = false;
    bool repair = false;
    std::vector<std::string> operands;  // what followed the options

    bool any() const { return races || export_number || force || check || repair; }
};

// Notes one option (`value` is --export's); the complaint when it was given before.
std::optional<std::string> take_archive_option(ArchiveOptions& options, ArchiveOption option,
                                               const char* value);

// "--races" alone; "--export N [FILE]" with "--force" before FILE, the options
// in any order. N is a race number as --races shows it, or "current". The
// request, or the complaint of a usage error.
ArchiveParse archive_request(const ArchiveOptions& options);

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
