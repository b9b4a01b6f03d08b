// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <chrono>

namespace talvorn::platform {

// SIGINT and SIGTERM as a request to stop a loop that also waits on other
// things: blocked while this lives and read only inside wait_for, so what the
// loop does between two waits (writing an output) is never cut short.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True when a stop signal came, now or within `span`.
    bool wait_for(std::chrono::milliseconds span);
    // True when a stop signal has come, without waiting.
    bool requested() { return wait_for(std::chrono::milliseconds(0)); }

  private:
    int signal_fd_ = -1;
    sigset_t previous_mask_{};
    bool stopped_ = false;
};

}  // namespace talvorn::platform
