// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "platform/printer/printer_environment.hpp"
#include "platform/printer/printer_routines.hpp"

namespace talvorn::platform {

// Hands a PDF to the print system for `destination` as a job of one copy. ok only when the
// scheduler has accepted the whole document in time.
PrinterStatus submit_pdf(const PrinterEnvironment& environment, const std::string& destination,
                         std::string_view title, std::string_view pdf);

}  // namespace talvorn::platform
