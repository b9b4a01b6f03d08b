// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "platform/drive_a.hpp"
#include "platform/file_system.hpp"
#include "results/input_error.hpp"

namespace talvorn::results {

// The name the timer saves its results under unless told another.
inline constexpr std::string_view kDefaultResultsName = "TALVORN.TXT";

struct LookupRequest {
    platform::FileSystem& fs;
    std::function<platform::DriveA()> find_drive_a;
    bool may_wait = false;  // --watch: a file not saved yet is worth waiting for
};

// The results file to read when none is named, in the current folder: the
// one the control record of TVCTL.DAT names (when it exists, or may_wait),
// else the only results file there (TALVORN.TXT by default, else the one
// file whose first line is a results line), else, with may_wait, TALVORN.TXT
// to wait for. Otherwise an error that says in one line what to give.
std::variant<std::string, InputError> find_results_file(const LookupRequest& request);

}  // namespace talvorn::results
