// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer/paper_size.hpp"
#include "platform/printer/printer_environment.hpp"
#include "platform/printer/printer_routines.hpp"

namespace talvorn::platform {

// Lets the operator pick a printer: given the destinations (the default first), returns the
// one picked, or nullopt to cancel.
using DestinationChooser =
    std::function<std::optional<std::string>(const std::vector<std::string>& destinations)>;

struct DestinationList {
    PrinterStatus status = PrinterStatus::ok;  // no_scheduler or no_destination when empty
    std::vector<std::string> names;            // "queue" or "queue/instance", the default first
};

// The print system's destinations.
DestinationList list_print_destinations(const PrinterEnvironment& environment);

struct PrintDestination {
    std::string name;
    std::optional<PaperSize> paper;  // the destination's default media, when it tells
};

// Where a job goes: the default destination (the first one when none is marked default), or
// with a chooser the one the operator picks. ok, no_scheduler, no_destination or cancelled.
PrinterStatus find_print_destination(const PrinterEnvironment& environment,
                                     const DestinationChooser* chooser, PrintDestination& found);

}  // namespace talvorn::platform
