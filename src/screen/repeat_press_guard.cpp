// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/repeat_press_guard.hpp"

#include "screen/key_mapping.hpp"

namespace talvorn::screen {

namespace {

// A button went down (not a drag, not a release).
bool is_press(const InputEvent& e) {
    return e.kind == InputKind::Mouse && (e.mouse.type & kMouseMoved) == 0 &&
           (e.mouse.type & 0x0E) != 0;
}

}  // namespace

void RepeatPressGuard::handed_over(const InputEvent& event) {
    if (event.kind == InputKind::Key) {
        last_handed_press_.reset();
    } else if (event.kind == InputKind::Mouse && is_single_click(event.mouse.type)) {
        last_handed_press_ = Press{event.stamp_us, event.mouse.line, event.mouse.column};
    }
}

void RepeatPressGuard::pop_up_closed(std::deque<InputEvent>& waiting) {
    if (!last_handed_press_) {
        return;  // closed by a key: no click to repeat
    }
    closing_press_ = last_handed_press_;
    last_handed_press_.reset();
    // The second press may be here already, behind the release.
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        if (is_press(*it)) {
            if (is_repeat_press(*it)) {
                waiting.erase(it);
            }
            break;
        }
    }
}

bool RepeatPressGuard::is_repeat_press(const InputEvent& event) {
    if (!closing_press_ || !is_press(event)) {
        return false;  // motion, releases and keys pass
    }
    const Press closing = *closing_press_;
    closing_press_.reset();  // only the next press is judged
    return event.mouse.line == closing.line && event.mouse.column == closing.column &&
           event.stamp_us - closing.stamp_us <= kRepeatPressUs;
}

}  // namespace talvorn::screen
