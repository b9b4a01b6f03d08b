// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "screen/input_decoder.hpp"
#include "screen/input_event.hpp"

namespace talvorn::screen {

// The terminal's input, read by a thread that does nothing else: it waits on
// the terminal, stamps bytes from the clock the moment they arrive, decodes
// them, announces each event and queues it for the main loop, so nothing the
// main loop does (drawing, saving, syncing, printing) can delay a stamp. The
// main loop waits on wake_fd() and takes the events; it keeps everything else.
//
// When the terminal goes away (end of file, an error, a hang-up) the reader
// asks for termination and ends.
class InputReader {
  public:
    struct Hooks {
        // Judged at arrival, on the reader thread: false drops the event.
        std::function<bool(const InputEvent&)> accept;
        // Called for each accepted event before it is queued, on the reader thread.
        std::function<void(const InputEvent&)> announce;
    };

    // fd: the terminal's input. The clock and hooks must outlive the reader.
    InputReader(int fd, const platform::Clock& clock, InputDecoder decoder, Hooks hooks);
    ~InputReader();  // stops

    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Starts the thread; throws std::runtime_error (nothing left running) when
    // it cannot.
    void start();
    // Ends the thread and waits for it; quick, since the thread only ever
    // waits on the terminal and on the stop signal. Safe to call twice.
    void stop();

    // Readable while events may be waiting for take().
    int wake_fd() const { return wake_fd_; }
    // Appends the events queued so far, in arrival order.
    void take(std::vector<InputEvent>& out);

  private:
    void run();
    void deliver(std::vector<InputEvent>& fresh);
    void close_fds();

    int terminal_fd_;
    int read_fd_ = -1;  // an open file description of our own, non-blocking
    bool own_read_fd_ = false;
    const platform::Clock& clock_;
    InputDecoder decoder_;  // the thread's alone once started
    Hooks hooks_;
    int wake_fd_ = -1;  // eventfd: events queued
    int stop_fd_ = -1;  // eventfd: stop asked
    std::thread thread_;
    std::mutex queue_mutex_;
    std::vector<InputEvent> queue_;  // guarded by queue_mutex_
};

}  // namespace talvorn::screen
