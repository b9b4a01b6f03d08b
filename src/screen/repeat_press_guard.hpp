// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "screen/input_event.hpp"

namespace talvorn::screen {

// A pop-up or dialog closed by a click: the next press, when it comes within
// kRepeatPressUs of that click at the same cell, is the second half of a
// double click and is dropped, so that it does not fall through onto the
// screen underneath.
class RepeatPressGuard {
  public:
    static constexpr std::int64_t kRepeatPressUs = 400'000;

    // Notes what the caller was handed last: a key, or the click a pop-up may close on.
    void handed_over(const InputEvent& event);
    // The pop-up has closed; drops the repeat from `waiting` when it is there already.
    void pop_up_closed(std::deque<InputEvent>& waiting);
    // True for the press that repeats the click that closed a pop-up; any
    // press ends the guard.
    bool is_repeat_press(const InputEvent& event);

  private:
    struct Press {
        std::int64_t stamp_us = 0;
        int line = 0;
        int column = 0;
    };
    std::optional<Press> last_handed_press_;  // none once a key was handed over after it
    std::optional<Press> closing_press_;      // the click that closed a pop-up
};

}  // namespace talvorn::screen
