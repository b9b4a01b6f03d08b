#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/cell_buffer.hpp"
#include "screen/input_event.hpp"

namespace talvorn::screen {

struct CursorState {
    bool visible = false;
    int line = 0;  // 0-based
    int column = 0;
};

// The one seam to a real (or scripted) terminal. Nothing else touches it.
class Terminal {
  public:
    virtual ~Terminal() = default;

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
};

}  // namespace talvorn::screen
