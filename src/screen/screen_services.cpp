// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/screen_services.hpp"

#include <algorithm>

namespace talvorn::screen {

namespace {

// A button went down (not a drag, not a release).
bool is_press(const InputEvent& e) {
    return e.kind == InputKind::Mouse && (e.mouse.type & kMouseMoved) == 0 &&
           (e.mouse.type & 0x0E) != 0;
}

bool is_single_click(std::uint16_t type) {
    const std::uint16_t bits = type & 0x0F;
    return bits == kButton1Down || bits == kButton2Down || bits == kButton3Down;
}

bool accepts_character(ItemKind kind, std::uint8_t c, bool ascii_only) {
    if (kind == ItemKind::NumericField) {
        return c >= '0' && c <= '9';
    }
    if (c >= 32 && c < 127) {
        return true;
    }
    // Code page 437 above 127 is all printable but 255, a no-break space
    // that would pass for a blank.
    return !ascii_only && c >= 128 && c < 255;
}

std::optional<std::uint8_t> editing_key_number(KeyName name) {
    switch (name) {
        case KeyName::BackTab:
            return kEditBackTab;
        case KeyName::Left:
            return kEditLeft;
        case KeyName::Right:
            return kEditRight;
        case KeyName::Up:
            return kEditUp;
        case KeyName::Down:
            return kEditDown;
        case KeyName::PageUp:
            return kEditPageUp;
        case KeyName::Tab:
            return kEditTab;
        case KeyName::PageDown:
            return kEditPageDown;
        case KeyName::Home:
            return kEditHome;
        case KeyName::End:
            return kEditEnd;
        case KeyName::Insert:
            return kEditInsert;
        default:
            return std::nullopt;
    }
}

}  // namespace

ScreenServices::ScreenServices(Terminal& terminal, const platform::Clock& clock)
    : terminal_(terminal), clock_(clock) {}

int ScreenServices::read_screen_chattrs(int line, int column, std::span<std::uint8_t> characters,
                                        std::span<std::uint8_t> attributes) const {
    cells_.read_run(line, column, characters, attributes);
    return 0;
}

int ScreenServices::write_screen_chattrs(int line, int column,
                                         std::span<const std::uint8_t> characters,
                                         std::span<const std::uint8_t> attributes) {
    cells_.write_run(line, column, characters, attributes);
    return 0;
}

void ScreenServices::clear_screen(int background_colour) {
    cells_.clear(static_cast<Attribute>((background_colour & 0x0F) << 4));
}

void ScreenServices::display(const ScreenDescription& screen) {
    display_range(screen, 0, screen.size());
}

void ScreenServices::display_range(const ScreenDescription& screen, std::size_t first,
                                   std::size_t count) {
    const std::size_t end = std::min(screen.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        const ItemPosition at = position_of(screen, i);
        cells_.write_text(at.line - 1, at.column - 1, screen[i].value, screen[i].attribute);
    }
}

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
    entry_status_ = KeyRecord{kNormalEnd, 0};
    return entry_status_;
}

KeyRecord ScreenServices::edit_field(ScreenDescription& screen, std::size_t index,
                                     EntryOptions options) {
    ScreenItem& field = screen[index];
    const ItemPosition at = position_of(screen, index);
    const int line = at.line - 1;
    const int column = at.column - 1;
    const int length = field.length();
    int cursor = 0;

    auto draw = [&] {
        cells_.write_text(line, column, field.value, field.attribute);
        cursor_ = CursorState{true, line, column + cursor};
    };
    auto finish = [&](KeyRecord status) {
        entry_status_ = status;
        cursor_.visible = false;
        return status;
    };
    auto remove_at = [&](int position) {
        field.value.erase(static_cast<std::size_t>(position), 1);
        field.value.push_back(' ');
    };

    draw();
    for (;;) {
        if (queue_.empty()) {
            pump(-1);
            continue;
        }
        const InputEvent event = queue_.front();
        queue_.pop_front();
        handed_over(event);

        if (event.kind == InputKind::Mouse) {
            const MouseInput& m = event.mouse;
            pointer_ = MousePosition{m.column, m.line};
            if ((m.type & kMouseMoved) != 0 || !is_single_click(m.type)) {
                continue;
            }
            last_mouse_event_ = MousePosition{m.column, m.line};
            if (m.line == line && m.column >= column && m.column < column + length) {
                cursor = m.column - column;
                draw();
            } else if (key_settings_.editing_key_mode(kEditMouseClick) != EditingKeyMode::Ignored) {
                return finish(KeyRecord{kEditingKey, kEditMouseClick});
            }
            continue;
        }
        if (event.kind != InputKind::Key) {
            continue;
        }

        const KeyInput& key = event.key;
        switch (key.name) {
            case KeyName::Character:
                if (key.character == ' ' && modal_space_handler_) {
                    modal_space_handler_(event.stamp_us);
                } else if (accepts_character(field.kind, key.character, options.ascii_only)) {
                    field.value[static_cast<std::size_t>(cursor)] =
                        static_cast<char>(key.character);
                    const bool was_last = cursor == length - 1;
                    cursor = std::min(cursor + 1, length - 1);
                    draw();
                    if (was_last && options.end_when_full) {
                        return finish(KeyRecord{kNormalEnd, 1});
                    }
                }
                break;
            case KeyName::Enter:
                return finish(KeyRecord{kNormalEnd, 0});
            case KeyName::Escape:
                if (key_settings_.function_key_enabled(kEscapeKey)) {
                    return finish(KeyRecord{kFunctionKey, kEscapeKey});
                }
                break;
            case KeyName::Function:
                if (key_settings_.function_key_enabled(key.number)) {
                    return finish(KeyRecord{kFunctionKey, key.number});
                }
                break;
            case KeyName::Backspace:
                if (cursor > 0) {
                    --cursor;
                    remove_at(cursor);
                    draw();
                }
                break;
            case KeyName::Delete:
                remove_at(cursor);
                draw();
                break;
            default: {
                const auto number = editing_key_number(key.name);
                if (!number) {
                    break;
                }
                const EditingKeyMode mode = key_settings_.editing_key_mode(*number);
                if (mode == EditingKeyMode::Ignored) {
                    break;
                }
                const bool moves = mode == EditingKeyMode::MovesInField;
                if (moves && *number == kEditLeft && cursor > 0) {
                    --cursor;
                    draw();
                } else if (moves && *number == kEditRight && cursor < length - 1) {
                    ++cursor;
                    draw();
                } else {
                    return finish(KeyRecord{kEditingKey, *number});
                }
                break;
            }
        }
    }
}

void ScreenServices::set_key_setting(int setting, char key_class, int first, int count) {
    key_settings_.apply(setting, key_class, first, count);
}

void ScreenServices::set_mouse_support(bool on) {
    mouse_support_ = on;
    if (mouse_started_) {
        terminal_.set_mouse_reporting(on);
    }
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
    return std::any_of(queue_.begin(), queue_.end(),
                       [](const InputEvent& e) { return e.kind == InputKind::Key; });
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
        handed_over(*event);
        return record;
    }
}

std::optional<std::int64_t> ScreenServices::take_waiting_space() {
    pump(0);
    const auto it = std::find_if(queue_.begin(), queue_.end(),
                                 [](const InputEvent& e) { return e.kind == InputKind::Key; });
    if (it == queue_.end() || it->key.name != KeyName::Character || it->key.character != ' ') {
        return std::nullopt;
    }
    const InputEvent event = *it;
    queue_.erase(it);
    last_key_stamp_us_ = event.stamp_us;
    handed_over(event);
    return event.stamp_us;
}

KeyRecord ScreenServices::key_record_of(const KeyInput& key) const {
    switch (key.name) {
        case KeyName::Character:
            return KeyRecord{kDataKey, key.character};
        case KeyName::Enter:
            return KeyRecord{kNormalEnd, 0};
        case KeyName::Escape:
            return KeyRecord{kFunctionKey, kEscapeKey};
        case KeyName::Function:
            return KeyRecord{kFunctionKey, key.number};
        case KeyName::Backspace:
            return KeyRecord{kDataKey, 8};
        case KeyName::Delete:
            return KeyRecord{kDataKey, 127};
        default:
            return KeyRecord{kEditingKey, editing_key_number(key.name).value_or(0)};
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
        return wait ? 1 : 0;
    }
    std::optional<InputEvent> event;
    if (wait) {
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
    if (is_single_click(m.type) && (m.type & kMouseMoved) == 0) {
        last_mouse_event_ = pointer_;
    }
    handed_over(*event);
    record.type = static_cast<std::uint16_t>(m.type & (mouse_mask_ | 0x0F));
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
    std::erase_if(queue_, [](const InputEvent& e) { return e.kind == InputKind::Mouse; });
    return 0;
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

int ScreenServices::set_window_title(std::string_view title) {
    terminal_.set_title(title);
    return 0;
}

void ScreenServices::bell() {
    terminal_.bell();
}

void ScreenServices::set_modal_space_handler(std::function<void(std::int64_t)> handler) {
    modal_space_handler_ = std::move(handler);
}

void ScreenServices::refresh() {
    terminal_.present(cells_, cursor_);
}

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
        if (is_repeat_press(event)) {
            continue;
        }
        queue_.push_back(event);
    }
}

void ScreenServices::handed_over(const InputEvent& event) {
    if (event.kind == InputKind::Key) {
        last_handed_press_.reset();
    } else if (event.kind == InputKind::Mouse && (event.mouse.type & kMouseMoved) == 0 &&
               is_single_click(event.mouse.type)) {
        last_handed_press_ = Press{event.stamp_us, event.mouse.line, event.mouse.column};
    }
}

void ScreenServices::pop_up_closed() {
    if (!last_handed_press_) {
        return;  // closed by a key: no click to repeat
    }
    closing_press_ = last_handed_press_;
    last_handed_press_.reset();
    // The second press may be here already, behind the release.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (is_press(*it)) {
            if (is_repeat_press(*it)) {
                queue_.erase(it);
            }
            break;
        }
    }
}

bool ScreenServices::is_repeat_press(const InputEvent& event) {
    if (!closing_press_ || !is_press(event)) {
        return false;  // motion, releases and keys pass
    }
    const Press closing = *closing_press_;
    closing_press_.reset();  // only the next press is judged
    return event.mouse.line == closing.line && event.mouse.column == closing.column &&
           event.stamp_us - closing.stamp_us <= kRepeatPressUs;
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

}  // namespace talvorn::screen
