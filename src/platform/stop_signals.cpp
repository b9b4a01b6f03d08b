// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signals.hpp"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace talvorn::platform {

StopSignals::StopSignals() {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &mask, &previous_mask_);
    signal_fd_ = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals() {
    if (signal_fd_ >= 0) {
        close(signal_fd_);
    }
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

bool StopSignals::wait_for(std::chrono::milliseconds span) {
    if (stopped_) {
        return true;
    }
    if (signal_fd_ < 0) {
        // No descriptor to wait on: the wait is a plain pause.
        poll(nullptr, 0, static_cast<int>(span.count()));
        return false;
    }
    pollfd descriptor{signal_fd_, POLLIN, 0};
    if (poll(&descriptor, 1, static_cast<int>(span.count())) > 0) {
        signalfd_siginfo info{};
        if (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            stopped_ = true;
        }
    }
    return stopped_;
}

}  // namespace talvorn::platform
