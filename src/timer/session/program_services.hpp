// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/drive_a.hpp"
#include "platform/file_system.hpp"
#include "print/print_module.hpp"
#include "screen/screen_services.hpp"
#include "timer/session/crew_setup.hpp"

namespace talvorn::timer {

// What the program is given from outside: the real backends in main.cpp,
// the headless ones in tests.
struct ProgramServices {
    screen::ScreenServices& screen;
    const platform::Clock& clock;
    platform::FileSystem& files;
    std::filesystem::path working_directory;  // where results files are saved
    // Looked up at each save, so a USB stick plugged in mid-race counts.
    std::function<platform::DriveA()> find_drive_a;
    // A fresh print module for each report; dropped when the report ends.
    std::function<std::unique_ptr<print::PrintModule>()> make_print_module;
    // Where race journals are kept; none: no journal is written.
    std::optional<std::filesystem::path> journal_directory;
    // The id of the machine's boot ("" when unknown): a running clock taken up
    // again on the same boot counts on from its monotonic stamps.
    std::string boot_id;
    // A station of a crew (--crew); none: the timer runs alone.
    std::optional<CrewSetup> crew = std::nullopt;
};

}  // namespace talvorn::timer
