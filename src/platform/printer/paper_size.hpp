// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "platform/printer/paper_dimensions.hpp"
#include "platform/printer/printer_environment.hpp"

namespace talvorn::platform {

// A paper by the name libpaper knows it by ("a4", "Letter", "legal", ...), case-insensitively.
std::optional<PaperSize> paper_by_name(std::string_view name);

// The system's default paper: the one libpaper names (PAPERSIZE, PAPERCONF, /etc/papersize),
// else the locale's LC_PAPER, else A4.
PaperSize system_default_paper(const PrinterEnvironment& environment);

}  // namespace talvorn::platform
