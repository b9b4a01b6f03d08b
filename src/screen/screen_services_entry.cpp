// SPDX-License-Identifier: GPL-3.0-or-later
// Field entry: the loop that takes each event of the stream, offers it to
// the caller's input filter, feeds the rest to the field editor and draws.
#include <algorithm>

#include "screen/key_mapping.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::screen {

// Runs the entry into one field: the first field of non-zero length in the range is edited, and
// fields after it are left alone. The loop takes events from the shared queue, offers each to the
// input filter and feeds the rest to a FieldEditor until that reports an end status. Changes go to
// the field's value, the cells and the cursor together, and reach the terminal when the queue runs
// empty and pump() presents them.
KeyRecord ScreenServices::accept(ScreenDescription& screen, EntryOptions options) {
    return accept_range(screen, 0, screen.size(), options);
}

KeyRecord ScreenServices::accept_range(ScreenDescription& screen, std::size_t first,
                                       std::size_t count, EntryOptions options) {
    const std::size_t end = std::min(screen.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        if (screen[i].is_field() && screen[i].length() > 0) {
            return edit_field(screen, i, options);
        }
    }
    // Without a field to edit the entry ends at once, and no input is taken.
    entry_status_ = KeyRecord{kNormalEnd, 0};
    return entry_status_;
}

KeyRecord ScreenServices::edit_field(ScreenDescription& screen, std::size_t index,
                                     EntryOptions options) {
    // This reference points into the caller's vector, so an input filter must not add or remove
    // items of `screen` while the entry runs.
    ScreenItem& field = screen[index];
    const ItemPosition at = position_of(screen, index);
    FieldEditor editor(field.kind, field.value, at.line - 1, at.column - 1, key_settings_, options);
    draw_field(field, editor);
    for (;;) {
        const InputEvent event = next_entry_event();
        if (input_filter_ && input_filter_(event)) {
            continue;
        }
        const EditStep step = editor.feed(event);
        if (step.redraw) {
            // The field is edited in place: its value is the editor's at every step.
            field.value = editor.value();
            draw_field(field, editor);
        }
        if (step.ended) {
            entry_status_ = *step.ended;
            cursor_.visible = false;
            return entry_status_;
        }
    }
}

InputEvent ScreenServices::next_entry_event() {
    while (queue_.empty()) {
        // One pump may queue nothing, for instance when only a resize arrived, hence the loop. A
        // termination request leaves here as an exception.
        pump(-1);
    }
    const InputEvent event = queue_.front();
    queue_.pop_front();
    // Noted before the caller acts on the event, so that pop_up_closed() knows which click did the
    // closing.
    repeat_press_guard_.handed_over(event);
    if (event.kind == InputKind::Mouse) {
        const MouseInput& m = event.mouse;
        pointer_ = MousePosition{m.column, m.line};
        if (is_single_click(m.type)) {
            last_mouse_event_ = pointer_;
        }
    }
    return event;
}

void ScreenServices::draw_field(const ScreenItem& field, const FieldEditor& editor) {
    cells_.write_text(editor.line(), editor.column(), field.value, field.attribute);
    // The editor's cursor is an offset into the field: column 10 with offset 3 puts it at column
    // 13.
    cursor_ = CursorState{true, editor.line(), editor.column() + editor.cursor()};
}

}  // namespace talvorn::screen
