#include "screen/headless_terminal.hpp"

namespace talvorn::screen {

namespace {

std::uint16_t button_bit(int button) {
    switch (button) {
        case 2:
            return kButton2Down;
        case 3:
            return kButton3Down;
        default:
            return kButton1Down;
    }
}

}  // namespace

HeadlessTerminal::HeadlessTerminal(platform::ManualClock& clock) : clock_(clock) {}

HeadlessTerminal& HeadlessTerminal::add_events(std::vector<InputEvent> events) {
    Step step;
    step.kind = Step::Kind::Events;
    step.events = std::move(events);
    steps_.push_back(std::move(step));
    return *this;
}

HeadlessTerminal& HeadlessTerminal::key(KeyInput k) {
    return add_events({InputEvent::of_key(k)});
}

HeadlessTerminal& HeadlessTerminal::key(KeyName name) {
    return key(KeyInput{name, 0, 0});
}

HeadlessTerminal& HeadlessTerminal::function_key(std::uint8_t number) {
    return key(KeyInput{KeyName::Function, 0, number});
}

HeadlessTerminal& HeadlessTerminal::type(std::string_view text) {
    for (const char c : text) {
        key(KeyInput{KeyName::Character, static_cast<std::uint8_t>(c), 0});
    }
    return *this;
}

HeadlessTerminal& HeadlessTerminal::mouse(std::uint16_t type, int line, int column) {
    return add_events({InputEvent::of_mouse(MouseInput{type, line - 1, column - 1})});
}

HeadlessTerminal& HeadlessTerminal::press(int line, int column, int button) {
    return mouse(button_bit(button), line, column);
}

HeadlessTerminal& HeadlessTerminal::release(int line, int column, int /*button*/) {
    return mouse(0, line, column);
}

HeadlessTerminal& HeadlessTerminal::click(int line, int column, int button) {
    press(line, column, button);
    return release(line, column, button);
}

HeadlessTerminal& HeadlessTerminal::move(int line, int column) {
    return mouse(kMouseMoved, line, column);
}

HeadlessTerminal& HeadlessTerminal::together(std::vector<InputEvent> events) {
    return add_events(std::move(events));
}

HeadlessTerminal& HeadlessTerminal::advance_us(std::int64_t us) {
    Step step;
    step.kind = Step::Kind::Advance;
    step.advance_us = us;
    steps_.push_back(std::move(step));
    return *this;
}

HeadlessTerminal& HeadlessTerminal::advance_hundredths(std::int64_t hundredths) {
    return advance_us(hundredths * 10000);
}

HeadlessTerminal& HeadlessTerminal::then(std::function<void(const CellBuffer&)> check) {
    Step step;
    step.kind = Step::Kind::Check;
    step.check = std::move(check);
    steps_.push_back(std::move(step));
    return *this;
}

int HeadlessTerminal::checks_left() const {
    int left = 0;
    for (const Step& step : steps_) {
        left += step.kind == Step::Kind::Check ? 1 : 0;
    }
    return left;
}

HeadlessTerminal& HeadlessTerminal::resize() {
    return add_events({InputEvent{InputKind::Resize, {}, {}, 0}});
}

void HeadlessTerminal::start() {
    started_ = true;
    stopped_ = false;
}

void HeadlessTerminal::stop() {
    stopped_ = true;
    mouse_reporting_ = false;
}

void HeadlessTerminal::present(const CellBuffer& cells, const CursorState& cursor) {
    screen_ = cells;
    cursor_ = cursor;
    ++presents_;
}

void HeadlessTerminal::read_input(std::vector<InputEvent>& out, std::int64_t timeout_us) {
    // Time passes, and checks run, only while the program waits: a read that
    // does not wait takes only events that have already arrived. A wait with a
    // timeout lets at most that much of an advance pass, as a real clock would.
    while (!steps_.empty()) {
        Step& step = steps_.front();
        if (step.kind == Step::Kind::Events) {
            for (InputEvent& event : step.events) {
                event.stamp_us = clock_.monotonic_us();
                announce_arrival(event);
                out.push_back(event);
            }
            steps_.pop_front();
            return;
        }
        if (timeout_us == 0) {
            return;
        }
        if (step.kind == Step::Kind::Check) {
            auto check = std::move(step.check);
            steps_.pop_front();
            check(screen_);
            continue;
        }
        if (timeout_us > 0 && step.advance_us > timeout_us) {
            clock_.advance_us(timeout_us);
            step.advance_us -= timeout_us;
            return;
        }
        clock_.advance_us(step.advance_us);
        steps_.pop_front();
        return;
    }
    if (timeout_us != 0) {
        throw ScriptExhausted();
    }
}

}  // namespace talvorn::screen
