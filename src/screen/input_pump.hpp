// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.hpp"
#include "screen/input_decoder.hpp"
#include "screen/input_event.hpp"
#include "screen/input_reader.hpp"

namespace talvorn::screen {

// The wait in poll() for a wait of timeout_us: rounded up to whole
// milliseconds, so that a short wait is no busy turn of the loop; -1 (no
// limit) for a negative one; 0 once the program is on its way out, which must
// never block.
int poll_timeout_ms(std::int64_t timeout_us, bool terminating);

// Hands the main loop what has come from the terminal: the reader thread's
// events (stamped and announced when they arrived), a Resize event when a
// signal woke the wait and the window's size had changed, and one Terminate
// event once termination is requested.
class InputPump {
  public:
    // The clock must outlive the pump.
    explicit InputPump(const platform::Clock& clock) : clock_(clock) {}

    // Starts a reader thread on the terminal's input fd; throws
    // std::runtime_error, with nothing left running, when it cannot.
    void start(int fd, InputDecoder decoder, InputReader::Hooks hooks);
    // Ends the reader thread, first of all when the terminal is given back.
    // Safe to call twice.
    void stop();

    // Waits up to timeout_us (negative: no limit) for events or a signal, then
    // appends all that have arrived. `resized` is asked after a signal woke
    // the wait: true when the window's size changed.
    void pump(std::vector<InputEvent>& out, std::int64_t timeout_us,
              const std::function<bool()>& resized);

  private:
    const platform::Clock& clock_;
    std::unique_ptr<InputReader> reader_;
    bool terminate_reported_ = false;
};

}  // namespace talvorn::screen
