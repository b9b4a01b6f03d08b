// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace talvorn::platform {

// Where the program keeps its state (the race journal, its archive, the lock
// and the failure log), from the environment.

// The two variables the state directory comes from; unset and empty are alike.
struct StateEnvironment {
    std::string xdg_state_home;
    std::string home;
};

// The variables as this process has them.
StateEnvironment read_state_environment();

// Real races, or practice races (training volunteers): each has its folder,
// with a journal, an archive and a lock of its own.
enum class StateFolder { Races, Practice };

// $XDG_STATE_HOME/talvorn when that is absolute, else $HOME/.local/state/talvorn
// when HOME is absolute; none otherwise (relative values are ignored). For
// practice races the folder is talvorn-practice beside it.
std::optional<std::filesystem::path> journal_directory(const StateEnvironment& environment,
                                                       StateFolder folder = StateFolder::Races);

}  // namespace talvorn::platform
