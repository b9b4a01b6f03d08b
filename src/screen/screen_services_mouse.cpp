// SPDX-License-Identifier: GPL-3.0-or-later
// The screen services' mouse routines, over the same input stream as the keys.
#include <algorithm>

#include "screen/key_mapping.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::screen {

// Serves the mouse from the same queue as the keys. Events are queued only while both
// mouse_support_ and mouse_started_ are set; support switched on before init_mouse is remembered
// and applied there. A caller that does not wait first calls get_mouse_position, which reads new
// input and peeks at the front event, and then read_mouse_event, which takes that event.
void ScreenServices::set_mouse_support(bool on) {
    mouse_support_ = on;
    if (mouse_started_) {
        terminal_.set_mouse_reporting(on);
    }
}

int ScreenServices::init_mouse(MouseHandle& handle, std::uint16_t& buttons) {
    if (!terminal_.mouse_available()) {
        buttons = 0;
        return 1;
    }
    handle = 1;
    buttons = 3;
    mouse_started_ = true;
    terminal_.set_mouse_reporting(mouse_support_);
    return 0;
}

int ScreenServices::set_mouse_mask(MouseHandle /*handle*/, std::uint16_t mask) {
    mouse_mask_ = mask;
    return mouse_started_ ? 0 : 1;
}

int ScreenServices::read_mouse_event(MouseHandle /*handle*/, MouseEventRecord& record, bool wait) {
    record = MouseEventRecord{};
    if (!mouse_started_) {
        // Before init_mouse the pump drops mouse events, so a wait would never end and reports
        // status 1; a poll gets an empty record and status 0.
        return wait ? 1 : 0;
    }
    std::optional<InputEvent> event;
    if (wait) {
        // Keys queued ahead of the mouse event are passed over and stay in place for read_key.
        while (!(event = take_first(InputKind::Mouse))) {
            pump(-1);
        }
    } else {
        // No new input is read here: the pointer position the caller read just
        // before (which brought in what had arrived) belongs to this event.
        if (queue_.empty() || queue_.front().kind != InputKind::Mouse) {
            return 0;
        }
        event = queue_.front();
        queue_.pop_front();
    }
    const MouseInput& m = event->mouse;
    pointer_ = MousePosition{m.column, m.line};
    if (is_single_click(m.type)) {
        last_mouse_event_ = pointer_;
    }
    repeat_press_guard_.handed_over(*event);
    // The low four bits pass whatever the mask says: type 0x02 under mask 0x01 still gives 0x02.
    record.type = static_cast<std::uint16_t>(m.type & (mouse_mask_ | 0x0F));
    // Milliseconds in 32 bits wrap after about 49.7 days; stamp_us keeps the full value.
    record.time = static_cast<std::uint32_t>(event->stamp_us / 1000);
    record.stamp_us = event->stamp_us;
    record.row = static_cast<std::uint16_t>(m.line);
    record.column = static_cast<std::uint16_t>(m.column);
    return 0;
}

int ScreenServices::get_mouse_position(MouseHandle /*handle*/, std::uint16_t& row,
                                       std::uint16_t& column) {
    pump(0);
    MousePosition at = pointer_;
    // Only peeks. With a key in front, or an empty queue, the position of the last event taken
    // stands.
    if (!queue_.empty() && queue_.front().kind == InputKind::Mouse) {
        at = MousePosition{queue_.front().mouse.column, queue_.front().mouse.line};
    }
    row = static_cast<std::uint16_t>(at.row);
    column = static_cast<std::uint16_t>(at.column);
    return mouse_started_ ? 0 : 1;
}

int ScreenServices::term_mouse(MouseHandle /*handle*/) {
    if (mouse_started_) {
        terminal_.set_mouse_reporting(false);
    }
    mouse_started_ = false;
    // Events left behind would still reach a later field entry, which takes whatever is at the
    // front.
    std::erase_if(queue_, [](const InputEvent& e) { return e.kind == InputKind::Mouse; });
    return 0;
}

}  // namespace talvorn::screen
