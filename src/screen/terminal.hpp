// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/space_trace.hpp"
#include "screen/cell_buffer.hpp"
#include "screen/input_event.hpp"

namespace talvorn::screen {

struct CursorState {
    bool visible = false;
    int line = 0;  // 0-based
    int column = 0;
};

// Sees each input event the moment it arrives, before the main loop does.
using ArrivalListener = std::function<void(const InputEvent&)>;

// The one seam to a real (or scripted) terminal. Nothing else touches it.
class Terminal {
  public:
    virtual ~Terminal() = default;

    // The listener is called for every event as it arrives, on whichever thread
    // reads the terminal, so a finish can be made durable even while the main
    // loop is blocked. It must be quick, and it must not draw.
    void set_arrival_listener(ArrivalListener listener) {
        const std::lock_guard lock(arrival_mutex_);
        arrival_listener_ = std::move(listener);
    }

    // Takes over the terminal; `stop` gives it back as it was. Both may be
    // called more than once; `stop` is safe after a failed or missing `start`.
    virtual void start() = 0;
    virtual void stop() = 0;

    // Whether the terminal can report mouse events (decided at start).
    virtual bool mouse_available() const = 0;
    virtual void set_mouse_reporting(bool on) = 0;
    virtual void set_title(std::string_view title) = 0;
    virtual void bell() = 0;

    // Brings the terminal up to date with the cells; only changed cells are sent.
    virtual void present(const CellBuffer& cells, const CursorState& cursor) = 0;

    // Waits up to timeout_us (0: do not wait, negative: no limit) for input and
    // appends every event that has arrived, each stamped with its arrival time.
    virtual void read_input(std::vector<InputEvent>& out, std::int64_t timeout_us) = 0;

    // A SPACE's stamps, once the frame showing it is out; a backend may keep
    // them where a benchmark reads them. Must not wait.
    virtual void report_space(const platform::SpaceStages& /*stages*/) {}

  protected:
    // Backends call this for each event they stamp, before handing it on.
    void announce_arrival(const InputEvent& event) {
        const std::lock_guard lock(arrival_mutex_);
        if (arrival_listener_) {
            arrival_listener_(event);
        }
    }

  private:
    std::mutex arrival_mutex_;
    ArrivalListener arrival_listener_;
};

}  // namespace talvorn::screen
