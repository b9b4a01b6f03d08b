// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cups/cups.h>

#include <string>

#include "platform/printer/printer_environment.hpp"

namespace talvorn::platform {

// What asking the print system's scheduler needs, for the destination list and
// the submission of a job alike.

// A connection to the scheduler whose every wait ends after the environment's timeout.
class SchedulerConnection {
  public:
    explicit SchedulerConnection(const PrinterEnvironment& environment);
    ~SchedulerConnection();
    SchedulerConnection(const SchedulerConnection&) = delete;
    SchedulerConnection& operator=(const SchedulerConnection&) = delete;

    http_t* get() const { return http_; }

    // One small request first: a scheduler that takes the connection and never answers
    // costs one timeout here, not one for each request the library makes after it.
    bool answers() const;

  private:
    http_t* http_ = nullptr;
};

// "queue" or "queue/instance"; the caller frees it with cupsFreeDests(1, dest).
cups_dest_t* named_dest(http_t* http, const std::string& name);

}  // namespace talvorn::platform
