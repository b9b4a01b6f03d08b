// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "print/print_request.hpp"

namespace talvorn::print {

// How a caller drives the print module: one call per command or report line.
// A caller makes a fresh module for each job and drops it afterwards, so every
// job starts from the module's initial state.
class PrintModule {
  public:
    virtual ~PrintModule() = default;
    // The return value means nothing; callers ignore it.
    virtual int call(PrintRequest& request) = 0;
    // The race's results file, which the report's text file may never replace;
    // given before the first call.
    virtual void set_results_file_name(std::string_view name) { static_cast<void>(name); }
};

}  // namespace talvorn::print
