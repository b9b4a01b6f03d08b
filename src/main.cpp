// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the real backends and starts the timer.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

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
#include "timer/program/program_services.hpp"
#include "timer/program/talvorn2.hpp"

int main(int argc, char** argv) {
    using namespace talvorn;
    if (const auto status = timer::handle_command_line(argc, argv, std::cout, std::cerr)) {
        return *status;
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
    const auto state_directory = platform::journal_directory(platform::read_state_environment());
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
