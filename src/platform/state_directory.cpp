// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/state_directory.hpp"

#include <cstdlib>

namespace talvorn::platform {

namespace {

// Reads two environment variables into a struct and derives the state directory from it. Deriving
// looks only at the struct, so it can be run with chosen values.
bool is_absolute(const std::string& value) {
    return !value.empty() && value.front() == '/';
}

}  // namespace

StateEnvironment read_state_environment() {
    StateEnvironment environment;
    // getenv returns null for an unset variable, which must not be assigned to a string.
    if (const char* xdg = std::getenv("XDG_STATE_HOME")) {
        environment.xdg_state_home = xdg;
    }
    if (const char* home = std::getenv("HOME")) {
        environment.home = home;
    }
    return environment;
}

std::optional<std::filesystem::path> journal_directory(const StateEnvironment& environment,
                                                       StateFolder folder) {
    const char* name = folder == StateFolder::Practice ? "talvorn-practice" : "talvorn";
    if (is_absolute(environment.xdg_state_home)) {
        return std::filesystem::path(environment.xdg_state_home) / name;
    }
    if (is_absolute(environment.home)) {
        return std::filesystem::path(environment.home) / ".local" / "state" / name;
    }
    return std::nullopt;
}

}  // namespace talvorn::platform
