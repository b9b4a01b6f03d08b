// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "screen/cell_buffer.hpp"
#include "screen/field_editor.hpp"
#include "screen/input_event.hpp"
#include "screen/key_record.hpp"
#include "screen/key_settings.hpp"
#include "screen/repeat_press_guard.hpp"
#include "screen/screen_description.hpp"
#include "screen/terminal.hpp"

namespace talvorn::screen {

// Thrown out of any input call once the terminal asks the program to end
// (SIGTERM, SIGHUP): the program's top level then saves and shuts down.
class TerminationRequested : public std::runtime_error {
  public:
    TerminationRequested() : std::runtime_error("termination requested") {}
};

using MouseHandle = std::uint32_t;

// The platform's mouse event record. Type: bit 0 moved, bits 1-3 buttons 1-3 down.
struct MouseEventRecord {
    std::uint16_t type = 0;
    std::uint32_t time = 0;  // milliseconds, monotonic
    std::uint16_t row = 0;   // 0-based
    std::uint16_t column = 0;
    std::int64_t stamp_us = 0;  // monotonic microseconds of its arrival
};

// Sees an input event before an entry does; true when it consumed the event.
using InputFilter = std::function<bool(const InputEvent&)>;

struct MousePosition {
    int column = 0;  // 0-based
    int row = 0;
};

// The screen component all modules use: the 25 x 80 cells, described screens
// with field entry, the key settings, and the keyboard and mouse routines.
// One input stream feeds keys and mouse events in their order of arrival.
// Its parts: screen_services.cpp (cells, described screens),
// screen_services_input.cpp (the input stream, the keyboard),
// screen_services_mouse.cpp (the mouse routines) and
// screen_services_entry.cpp (field entry, with the field editor).
class ScreenServices {
  public:
    ScreenServices(Terminal& terminal, const platform::Clock& clock);

    CellBuffer& cells() { return cells_; }
    const CellBuffer& cells() const { return cells_; }
    Terminal& terminal() { return terminal_; }
    const platform::Clock& clock() const { return clock_; }

    // Cells along one line, 0-based; status 0.
    int read_screen_chattrs(int line, int column, std::span<std::uint8_t> characters,
                            std::span<std::uint8_t> attributes) const;
    int write_screen_chattrs(int line, int column, std::span<const std::uint8_t> characters,
                             std::span<const std::uint8_t> attributes);
    // Every cell to a blank on background colour 0 to 7.
    void clear_screen(int background_colour);

    // Described screens.
    void display(const ScreenDescription& screen);
    void display_range(const ScreenDescription& screen, std::size_t first, std::size_t count);
    // Edits the first field of the screen (or range) in place until the entry
    // ends; returns the entry status.
    KeyRecord accept(ScreenDescription& screen, EntryOptions options = {});
    KeyRecord accept_range(ScreenDescription& screen, std::size_t first, std::size_t count,
                           EntryOptions options = {});
    KeyRecord entry_status() const { return entry_status_; }

    // Key settings and the screen component's mouse support.
    void set_key_setting(int setting, char key_class, int first, int count);
    const KeySettings& key_settings() const { return key_settings_; }
    void set_mouse_support(bool on);

    // Keyboard: is a key the next event waiting (never consumes one); read
    // one, waiting. A key behind a mouse event waits for the mouse poll to
    // take that event first, so that events are taken in the order they came.
    bool keyboard_status();
    KeyRecord read_key();
    // When the next key waiting is SPACE, reads it and gives its arrival stamp;
    // never waits and leaves any other key where it is. For a SPACE that came
    // with an Escape: both must act.
    std::optional<std::int64_t> take_waiting_space();
    // Arrival stamp (monotonic microseconds) of the key read last.
    std::int64_t last_key_stamp_us() const { return last_key_stamp_us_; }

    // Mouse routines; status 0 = success.
    int init_mouse(MouseHandle& handle, std::uint16_t& buttons);
    int set_mouse_mask(MouseHandle handle, std::uint16_t mask);
    int read_mouse_event(MouseHandle handle, MouseEventRecord& event, bool wait);
    int get_mouse_position(MouseHandle handle, std::uint16_t& row, std::uint16_t& column);
    int term_mouse(MouseHandle handle);
    MousePosition last_mouse_event_position() const { return last_mouse_event_; }

    // Blocks until input arrives or the deadline (monotonic microseconds) passes;
    // without a deadline until input arrives. Loops call it when a pass found nothing.
    void wait_for_input(std::optional<std::int64_t> deadline_us);

    int set_window_title(std::string_view title);
    void bell();

    // While set, every event an entry (accept, accept_range) takes goes
    // through the filter before the field sees it; an event the filter
    // returns true for is consumed and reaches neither the field nor the
    // caller. The timing screen takes SPACE this way, so that finishes keep
    // coming under a pop-up. Outside an entry (read_key, read_mouse_event)
    // the caller sees every event itself.
    void set_input_filter(InputFilter filter) { input_filter_ = std::move(filter); }

    // A pop-up or dialog has just closed (its cells are back). When the input
    // that closed it was a click, the next press, when it comes within
    // kRepeatPressUs of that click at the same cell, is the second half of a
    // double click and is dropped: it must not fall through onto the screen
    // underneath.
    void pop_up_closed() { repeat_press_guard_.pop_up_closed(queue_); }
    static constexpr std::int64_t kRepeatPressUs = RepeatPressGuard::kRepeatPressUs;

    // A SPACE stamped at arrival_us is recorded in the race, its arrival
    // durable since durable_us (0: not durable): the next frame out completes
    // its stamps and hands them to the terminal.
    void trace_space(std::int64_t arrival_us, std::int64_t durable_us);
    // The stamps of the newest SPACE whose frame is out (all 0 before one).
    const platform::SpaceStages& last_space() const { return last_space_; }

    // Every input event, the moment it arrives (see Terminal::set_arrival_listener).
    void set_arrival_listener(ArrivalListener listener) {
        terminal_.set_arrival_listener(std::move(listener));
    }

  private:
    void pump(std::int64_t timeout_us);
    void refresh();
    bool mouse_reported() const { return mouse_support_ && mouse_started_; }
    std::optional<InputEvent> take_first(InputKind kind);
    // The next event of the stream for an entry, waiting for one.
    InputEvent next_entry_event();
    KeyRecord edit_field(ScreenDescription& screen, std::size_t index, EntryOptions options);
    void draw_field(const ScreenItem& field, const FieldEditor& editor);

    Terminal& terminal_;
    const platform::Clock& clock_;
    CellBuffer cells_;
    CursorState cursor_;
    KeySettings key_settings_;
    KeyRecord entry_status_;
    std::deque<InputEvent> queue_;
    std::vector<InputEvent> incoming_;
    bool mouse_support_ = false;
    bool mouse_started_ = false;
    std::uint16_t mouse_mask_ = 0x000F;
    MousePosition pointer_;
    MousePosition last_mouse_event_;
    std::int64_t last_key_stamp_us_ = 0;
    InputFilter input_filter_;
    RepeatPressGuard repeat_press_guard_;
    std::optional<platform::SpaceStages> space_on_its_way_;
    platform::SpaceStages last_space_;
};

}  // namespace talvorn::screen
