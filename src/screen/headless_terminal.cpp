// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/headless_terminal.hpp"

#include <algorithm>

namespace talvorn::screen {

namespace {

// Plays a scripted session in place of a real terminal, with time taken from a manual clock. The
// script calls queue events, advances and checks in steps_, while arrive_at files events by clock
// time in timed_. read_input works through the steps and moves the clock; arrivals that fall due
// pass through arrived_ and are handed out ahead of the remaining steps. present stores the frame
// that the next check is given.
std::uint16_t button_bit(int button) {
    switch (button) {
        case 2:
            return kButton2Down;
        case 3:
            return kButton3Down;
        // Any number other than 2 or 3 counts as button 1.
        default:
            return kButton1Down;
    }
}

}  // namespace

HeadlessTerminal::HeadlessTerminal(platform::ManualClock& clock) : clock_(clock) {}

// The observer holds this, so it must be taken off the clock before the object goes. The clock
// therefore has to outlive the terminal.
HeadlessTerminal::~HeadlessTerminal() {
    if (observing_clock_) {
        clock_.set_advance_observer(nullptr);
    }
}

// All events of one step are handed out by the same read; separate calls need separate reads.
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

// Makes one step per character, so a read returns one character at a time.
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

// Sent as type 0, whichever button is named.
HeadlessTerminal& HeadlessTerminal::release(int line, int column, int /*button*/) {
    return mouse(0, line, column);
}

// Two steps, so the press and the release arrive in separate reads.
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
    // One hundredth is 10000 microseconds, so 150 hundredths are 1500000.
    return advance_us(hundredths * 10000);
}

HeadlessTerminal& HeadlessTerminal::then(std::function<void(const CellBuffer&)> check) {
    Step step;
    step.kind = Step::Kind::Check;
    step.check = std::move(check);
    steps_.push_back(std::move(step));
    return *this;
}

// Counts the checks that read_input has not yet taken off the queue.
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

HeadlessTerminal& HeadlessTerminal::arrive_at(std::int64_t monotonic_us,
                                              std::vector<InputEvent> events) {
    // One observer serves all timed arrivals, so it is set only for the first.
    if (!observing_clock_) {
        clock_.set_advance_observer([this](std::int64_t now_us) { arrive_due(now_us); });
        observing_clock_ = true;
    }
    // Keeps timed_ sorted with the earliest in front, and equal times in the order they were
    // added: a new 100 among 100 and 200 goes between them.
    const auto later = std::upper_bound(
        timed_.begin(), timed_.end(), monotonic_us,
        [](std::int64_t at, const TimedArrival& arrival) { return at < arrival.at_us; });
    timed_.insert(later, TimedArrival{monotonic_us, std::move(events)});
    return *this;
}

HeadlessTerminal& HeadlessTerminal::space_at(std::int64_t monotonic_us) {
    return arrive_at(monotonic_us, {InputEvent::of_key(KeyInput{KeyName::Character, ' ', 0})});
}

void HeadlessTerminal::arrive_due(std::int64_t now_us) {
    while (!timed_.empty() && timed_.front().at_us <= now_us) {
        TimedArrival arrival = std::move(timed_.front());
        timed_.pop_front();
        for (InputEvent& event : arrival.events) {
            // Stamped with the time it was due, even when the clock has jumped past that.
            event.stamp_us = arrival.at_us;
            announce_arrival(event);
            arrived_.push_back(event);
        }
    }
}

std::int64_t HeadlessTerminal::until_next_arrival(std::int64_t wanted_us) const {
    if (timed_.empty()) {
        return wanted_us;
    }
    // Cuts an advance short at the next arrival: 5000 wanted with one due in 3000 gives 3000. An
    // arrival already due gives 0, not a negative step.
    return std::min(wanted_us,
                    std::max<std::int64_t>(0, timed_.front().at_us - clock_.monotonic_us()));
}

void HeadlessTerminal::start() {
    started_ = true;
    stopped_ = false;
}

void HeadlessTerminal::stop() {
    stopped_ = true;
    // start does not turn this on again.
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
    // timeout lets at most that much of an advance pass, as a real clock would,
    // and a wait ends when a timed arrival comes.
    arrive_due(clock_.monotonic_us());
    if (!arrived_.empty()) {
        out.insert(out.end(), arrived_.begin(), arrived_.end());
        arrived_.clear();
        return;
    }
    bool waited = false;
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
        // Stands after the events case, so a read that does not wait can still take queued events
        // but leaves checks and advances in the queue.
        if (timeout_us == 0) {
            return;
        }
        if (step.kind == Step::Kind::Check) {
            // step refers into the queue, so the function is moved out before pop_front destroys
            // it.
            auto check = std::move(step.check);
            steps_.pop_front();
            check(screen_);
            continue;
        }
        std::int64_t advance = step.advance_us;
        // A negative timeout sets no limit.
        if (timeout_us > 0) {
            advance = std::min(advance, timeout_us);
        }
        advance = until_next_arrival(advance);
        // What is not used stays for later reads: an advance of 10000 with a timeout of 4000
        // leaves 6000 in the step.
        step.advance_us -= advance;
        if (step.advance_us == 0) {
            steps_.pop_front();
        }
        clock_.advance_us(advance);
        waited = true;
        // One read makes at most one advance, and may return without events, as a timeout does.
        break;
    }
    if (!waited && timeout_us != 0 && !timed_.empty()) {
        // Nothing scripted is left but timed arrivals: the wait lasts until
        // the next of them, or the timeout.
        const std::int64_t next = timed_.front().at_us - clock_.monotonic_us();
        // With the clock at 1000 and an arrival at 6000, a timeout of 2000 advances 2000 and no
        // timeout advances 5000.
        clock_.advance_us(timeout_us > 0 ? std::min(next, timeout_us) : next);
        waited = true;
    }
    // Hands out what fell due while the clock was moved above, so the wait returns the event that
    // ended it.
    out.insert(out.end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
    // Also holds for a wait with a finite timeout: with no steps and no timed arrivals left it
    // throws instead of timing out.
    if (!waited && timeout_us != 0) {
        throw ScriptExhausted();  // nothing will ever come
    }
}

}  // namespace talvorn::screen
