// SPDX-License-Identifier: GPL-3.0-or-later
// The screen services' input stream: what arrives from the terminal is
// queued in its order of arrival, and the keyboard routines take from it.
#include <algorithm>

#include "screen/key_mapping.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::screen {

void ScreenServices::pump(std::int64_t timeout_us) {
    refresh();
    incoming_.clear();
    terminal_.read_input(incoming_, timeout_us);
    for (const InputEvent& event : incoming_) {
        if (event.kind == InputKind::Mouse && !mouse_reported()) {
            continue;
        }
        if (event.kind == InputKind::Resize) {
            continue;
        }
        if (event.kind == InputKind::Terminate) {
            throw TerminationRequested();
        }
        if (repeat_press_guard_.is_repeat_press(event)) {
            continue;
        }
        queue_.push_back(event);
    }
}

void ScreenServices::wait_for_input(std::optional<std::int64_t> deadline_us) {
    if (!queue_.empty()) {
        return;
    }
    std::int64_t timeout = -1;
    if (deadline_us) {
        timeout = std::max<std::int64_t>(0, *deadline_us - clock_.monotonic_us());
    }
    pump(timeout);
}

std::optional<InputEvent> ScreenServices::take_first(InputKind kind) {
    const auto it = std::find_if(queue_.begin(), queue_.end(),
                                 [kind](const InputEvent& e) { return e.kind == kind; });
    if (it == queue_.end()) {
        return std::nullopt;
    }
    InputEvent event = *it;
    queue_.erase(it);
    return event;
}

bool ScreenServices::keyboard_status() {
    pump(0);
    // A function key that is switched off is no key to read: read_key would
    // pass over it and wait for the next key, and the loop that asked (the
    // clock, the clicks) would stand still until one came.
    std::erase_if(queue_, [this](const InputEvent& e) {
        if (e.kind != InputKind::Key) {
            return false;
        }
        const KeyRecord record = key_record_of(e.key);
        return record.key_class == kFunctionKey && !key_settings_.function_key_enabled(record.code);
    });
    // Whatever closed the last box (a click whose release is still queued),
    // a key never jumps over a click that came before it.
    return !queue_.empty() && queue_.front().kind == InputKind::Key;
}

KeyRecord ScreenServices::read_key() {
    for (;;) {
        const auto event = take_first(InputKind::Key);
        if (!event) {
            pump(-1);
            continue;
        }
        const KeyRecord record = key_record_of(event->key);
        if (record.key_class == kFunctionKey && !key_settings_.function_key_enabled(record.code)) {
            continue;
        }
        last_key_stamp_us_ = event->stamp_us;
        repeat_press_guard_.handed_over(*event);
        return record;
    }
}

std::optional<std::int64_t> ScreenServices::take_waiting_space() {
    pump(0);
    const auto it = std::find_if(queue_.begin(), queue_.end(),
                                 [](const InputEvent& e) { return e.kind == InputKind::Key; });
    if (it == queue_.end() || !is_space(*it)) {
        return std::nullopt;
    }
    const InputEvent event = *it;
    queue_.erase(it);
    last_key_stamp_us_ = event.stamp_us;
    repeat_press_guard_.handed_over(event);
    return event.stamp_us;
}

}  // namespace talvorn::screen
