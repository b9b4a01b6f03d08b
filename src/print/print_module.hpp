// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
};

}  // namespace talvorn::print
