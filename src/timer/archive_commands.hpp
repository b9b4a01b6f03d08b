#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"

namespace talvorn::timer {

// `--races`: list the kept races. `--export N [FILE]`: write race N's results file.
struct ArchiveRequest {
    enum class Kind { ListRaces, ExportRace };
    Kind kind = Kind::ListRaces;
    std::optional<long long> race;  // the race's number; none: the unfinished race ("current")
    std::string file;               // where to write it; empty: its file save name, here
    bool force = false;             // replace a file that is there
};

// What the command line gave: a request, or the complaint of a usage error.
struct ArchiveParse {
    std::optional<ArchiveRequest> request;
    std::string complaint;
};

// Whether the arguments after argv[0] ask for one of these commands: one of
// them is --races, --export (or --export=N) or --force, before any "--".
bool asks_for_archive(std::span<const std::string_view> arguments);

// arguments[0] is argv[0]. "--races" alone; "--export N [FILE]" or
// "--export=N [FILE]" with "--force" anywhere; "--" ends the options (a FILE
// that starts with "-"). N is a race number as --races shows it, or "current".
ArchiveParse parse_archive_command(std::span<const std::string_view> arguments);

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
