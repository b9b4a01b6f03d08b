// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "crew/station_role.hpp"
#include "timer/archive/archive_commands.hpp"

namespace talvorn::timer {

// The names the program answers to. Both start the timer the same way; any
// other name (a copy under a new name, a test harness) starts it too.
enum class StartName { Talvorn2, Talvorn, Other };

// The name in argv[0], without its directory; compared without regard to case.
StartName start_name(std::string_view argv0);

// The project version, as CMake knows it ("1.1.0").
std::string_view program_version();

enum class CommandLineAction { Run, ShowHelp, ShowVersion, BadUsage, Archive };

// How the timer is to run, when it runs.
struct RunOptions {
    bool practice = false;  // --practice: a state folder of its own, apart from real races
};

// What the command line asks for. When the action is not Run, the program
// writes `output` to standard output and `error` to standard error, then ends
// with `exit_status` without touching the terminal.
struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    std::string output;
    std::string error;
    int exit_status = 0;
    std::optional<ArchiveRequest> archive =
        std::nullopt;  // --races, --export: run instead of the timer
    // --crew, --station, --role: the timer runs as a station of a crew.
    std::optional<crew::StationSettings> station = std::nullopt;
    RunOptions run{};  // for Run
};

inline constexpr int kBadUsageStatus = 2;
inline constexpr int kOutputFailedStatus = 1;

// arguments[0] is argv[0]; parsed with getopt_long, so a long option may be
// shortened while it stays unambiguous, options and operands come in any order
// (getopt_long permutes them) and "--" ends the options. No further
// argument: run the timer; "--help" or "--version" alone: show it; "--races"
// or "--export N [--force] [FILE]": the archive's commands; anything else is a
// usage error (status 2).
CommandLine parse_command_line(std::span<const std::string_view> arguments);
CommandLine parse_command_line(int argc, const char* const* argv);

// For main(): parses, writes the texts, and gives the exit status when the
// timer must not start (1 when the help or version text could not be written);
// when it is to start, `run` (if given) gets how.
std::optional<int> handle_command_line(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err, RunOptions* run = nullptr);

}  // namespace talvorn::timer
