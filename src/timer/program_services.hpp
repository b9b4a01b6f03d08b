#pragma once

#include <filesystem>

#include "platform/clock.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::timer {

// What the program is given from outside: the real backends in main.cpp,
// the headless ones in tests.
struct ProgramServices {
    screen::ScreenServices& screen;
    const platform::Clock& clock;
    std::filesystem::path working_directory;  // where results files are saved
};

}  // namespace talvorn::timer
