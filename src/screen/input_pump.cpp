// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_pump.hpp"

#include <poll.h>

#include <algorithm>
#include <array>
#include <climits>

#include "screen/terminal_restore.hpp"

namespace talvorn::screen {

// Joins the reader thread to the main loop. Each pump sleeps in a single poll on the reader's wake
// descriptor and the signal one, then appends a resize, the reader's events and termination, in
// that order, so events taken in a call precede its Terminate event. The reader exists only
// between a successful start and stop.
int poll_timeout_ms(std::int64_t timeout_us, bool terminating) {
    if (terminating) {
        return 0;
    }
    if (timeout_us < 0) {
        return -1;
    }
    // 1 us gives 1 ms and 1001 us gives 2; the cap keeps the cast from turning negative.
    return static_cast<int>(std::min<std::int64_t>((timeout_us + 999) / 1000, INT_MAX));
}

void InputPump::start(int fd, InputDecoder decoder, InputReader::Hooks hooks) {
    terminate_reported_ = false;
    reader_ = std::make_unique<InputReader>(fd, clock_, std::move(decoder), std::move(hooks));
    try {
        reader_->start();
    } catch (...) {
        reader_.reset();
        throw;
    }
}

void InputPump::stop() {
    if (reader_) {
        reader_->stop();
        reader_.reset();
    }
}

void InputPump::pump(std::vector<InputEvent>& out, std::int64_t timeout_us,
                     const std::function<bool()>& resized) {
    const int timeout_ms = poll_timeout_ms(timeout_us, termination_requested());
    // The events were stamped and announced by the reader as they arrived;
    // here they are only handed over. Signals (resize, termination) wake the
    // same wait.
    std::array<pollfd, 2> fds{};
    // poll skips a negative descriptor, so a signal still wakes the wait when there is no reader.
    fds[0] = pollfd{reader_ ? reader_->wake_fd() : -1, POLLIN, 0};
    fds[1] = pollfd{signal_wake_fd(), POLLIN, 0};
    if (poll(fds.data(), fds.size(), timeout_ms) > 0 && (fds[1].revents & POLLIN) != 0) {
        drain_signal_wake();
        if (resized()) {
            InputEvent event{};
            event.kind = InputKind::Resize;
            event.stamp_us = clock_.monotonic_us();
            out.push_back(event);
        }
    }
    if (reader_) {
        reader_->take(out);
    }
    // Checked whatever poll returned, because the reader thread can request termination too; the
    // flag limits it to one event per start.
    if (termination_requested() && !terminate_reported_) {
        InputEvent event{};
        event.kind = InputKind::Terminate;
        event.stamp_us = clock_.monotonic_us();
        out.push_back(event);
        terminate_reported_ = true;
    }
}

}  // namespace talvorn::screen
