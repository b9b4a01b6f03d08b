// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the real backends and starts the timer.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "crew/crew_password.hpp"
#include "platform/boot_id.hpp"
#include "platform/clock.hpp"
#include "platform/drive_a.hpp"
#include "platform/failure_log.hpp"
#include "platform/file_system.hpp"
#include "platform/printer/printer_environment.hpp"
#include "platform/printer/system_printer.hpp"
#include "platform/state_directory.hpp"
#include "print/destination_chooser.hpp"
#include "print/qel145wc.hpp"
#include "screen/ncurses_terminal.hpp"
#include "screen/screen_services.hpp"
#include "timer/program/command_line.hpp"
#include "timer/program/talvorn2.hpp"
#include "timer/session/program_services.hpp"

int main(int argc, char** argv) {
    using namespace talvorn;
    timer::RunOptions run;
    if (const auto status = timer::handle_command_line(argc, argv, std::cout, std::cerr, &run)) {
        return *status;
    }
    std::optional<timer::CrewSetup> crew;
    if (auto station = timer::parse_command_line(argc, argv).station) {
        // A password that cannot be used stops the station before the
        // terminal is taken: the operator reads why, and fixes it.
        crew::PasswordResult password =
            crew::read_crew_password(crew::password_source_from_environment());
        if (!password.error.empty()) {
            std::fprintf(stderr, "talvorn2: %s\n", password.error.c_str());
            return timer::kBadUsageStatus;
        }
        crew = timer::CrewSetup{std::move(*station), std::move(password.password)};
    }
    const auto state_directory = platform::journal_directory(
        platform::read_state_environment(),
        run.practice ? platform::StateFolder::Practice : platform::StateFolder::Races);
    if (crew && !state_directory) {
        std::fprintf(stderr,
                     "talvorn2: a crew station sends its race journal, and there is no state "
                     "folder for one: set HOME or XDG_STATE_HOME\n");
        return timer::kBadUsageStatus;
    }

    platform::SystemClock clock;
    platform::PosixFileSystem files;
    screen::NcursesTerminal terminal(clock);
    screen::ScreenServices screen(terminal, clock);
    const auto printer =
        platform::make_system_printer(platform::PrinterEnvironment::from_process(),
                                      print::make_screen_destination_chooser(screen), &files);
    std::error_code cwd_error;
    const std::filesystem::path working_directory = std::filesystem::current_path(cwd_error);
    std::optional<std::filesystem::path> failure_log;
    if (state_directory) {
        failure_log = *state_directory / platform::kFailureLogName;
    }
    timer::ProgramServices services{
        .screen = screen,
        .clock = clock,
        .files = files,
        .working_directory = working_directory,
        .find_drive_a = [&files] { return platform::locate_drive_a(files); },
        .make_print_module =
            [&] {
                return print::make_print_module(screen, *printer, files, working_directory,
                                                failure_log);
            },
        .journal_directory = state_directory,
        .boot_id = platform::read_boot_id(),
        .crew = std::move(crew),
    };
    try {
        timer::Talvorn2 program(services);
        return program.run();
    } catch (const std::exception& error) {
        // Give the terminal back first, then say what failed.
        terminal.stop();
        std::fprintf(stderr, "talvorn2: %s\n", error.what());
        return 1;
    }
}
