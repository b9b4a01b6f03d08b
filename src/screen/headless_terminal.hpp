// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "screen/terminal.hpp"

namespace talvorn::screen {

// Thrown when the program asks to wait for input after the script has ended.
class ScriptExhausted : public std::runtime_error {
  public:
    ScriptExhausted() : std::runtime_error("the input script has ended") {}
};

// A terminal for tests: input comes from a script of events, time from a
// manual clock, and the presented cells can be read back. Clock advances and
// checks take effect only while the program waits for input, so a check sees
// the screen once everything scripted before it has been handled. Positions in the
// script are 1-based lines and columns, as the screens give them.
//
// Timed arrivals (arrive_at) come apart from the script's order: the moment
// the manual clock reaches their instant, by any advance (the script's, or a
// seam's that "blocks" by moving the clock on), they are stamped exactly that
// instant and announced, as a reader thread would, and the next read_input
// hands them over ahead of the script events still to come.
class HeadlessTerminal final : public Terminal {
  public:
    explicit HeadlessTerminal(platform::ManualClock& clock);
    ~HeadlessTerminal() override;

    HeadlessTerminal(const HeadlessTerminal&) = delete;
    HeadlessTerminal& operator=(const HeadlessTerminal&) = delete;

    // --- the script ---
    HeadlessTerminal& key(KeyInput key);
    HeadlessTerminal& key(KeyName name);
    HeadlessTerminal& function_key(std::uint8_t number);
    HeadlessTerminal& type(std::string_view text);  // one Character key per byte
    HeadlessTerminal& space() { return type(" "); }
    HeadlessTerminal& escape() { return key(KeyName::Escape); }
    HeadlessTerminal& enter() { return key(KeyName::Enter); }
    // Buttons: 1 left, 2 right, 3 middle.
    HeadlessTerminal& press(int line, int column, int button = 1);
    HeadlessTerminal& release(int line, int column, int button = 1);
    HeadlessTerminal& click(int line, int column, int button = 1);
    HeadlessTerminal& move(int line, int column);
    // A raw mouse event with a given type word (bits: moved, buttons 1-3).
    HeadlessTerminal& mouse(std::uint16_t type, int line, int column);
    // Several events that arrive in one read.
    HeadlessTerminal& together(std::vector<InputEvent> events);
    HeadlessTerminal& advance_hundredths(std::int64_t hundredths);
    HeadlessTerminal& advance_us(std::int64_t us);
    // Runs when the program next reads input, with the screen as presented.
    HeadlessTerminal& then(std::function<void(const CellBuffer&)> check);
    HeadlessTerminal& resize();
    // Events that arrive at a monotonic instant, whatever the program is doing
    // then; several at one instant keep their order.
    HeadlessTerminal& arrive_at(std::int64_t monotonic_us, std::vector<InputEvent> events);
    HeadlessTerminal& space_at(std::int64_t monotonic_us);

    bool script_done() const { return steps_.empty() && timed_.empty() && arrived_.empty(); }
    // Checks still in the script: ones the program never waited long enough to run.
    int checks_left() const;

    // --- what the program did ---
    const CellBuffer& screen() const { return screen_; }
    const CursorState& cursor() const { return cursor_; }
    const std::string& title() const { return title_; }
    int bells() const { return bells_; }
    bool started() const { return started_; }
    bool stopped() const { return stopped_; }
    bool mouse_reporting() const { return mouse_reporting_; }
    int presents() const { return presents_; }
    void set_mouse_available(bool available) { mouse_available_ = available; }

    // --- Terminal ---
    void start() override;
    void stop() override;
    bool mouse_available() const override { return mouse_available_; }
    void set_mouse_reporting(bool on) override { mouse_reporting_ = on; }
    void set_title(std::string_view title) override { title_ = std::string(title); }
    void bell() override { ++bells_; }
    void present(const CellBuffer& cells, const CursorState& cursor) override;
    void read_input(std::vector<InputEvent>& out, std::int64_t timeout_us) override;

  private:
    struct Step {
        enum class Kind { Events, Advance, Check } kind = Kind::Events;
        std::vector<InputEvent> events;
        std::int64_t advance_us = 0;
        std::function<void(const CellBuffer&)> check;
    };

    struct TimedArrival {
        std::int64_t at_us = 0;
        std::vector<InputEvent> events;
    };

    HeadlessTerminal& add_events(std::vector<InputEvent> events);
    // Stamps and announces every timed arrival due by now_us.
    void arrive_due(std::int64_t now_us);
    // How far a wait may move the clock before the next timed arrival.
    std::int64_t until_next_arrival(std::int64_t wanted_us) const;

    platform::ManualClock& clock_;
    std::deque<Step> steps_;
    std::deque<TimedArrival> timed_;   // by instant
    std::vector<InputEvent> arrived_;  // stamped, announced, not yet read
    bool observing_clock_ = false;
    CellBuffer screen_;
    CursorState cursor_;
    std::string title_;
    int bells_ = 0;
    int presents_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    bool mouse_available_ = true;
    bool mouse_reporting_ = false;
};

}  // namespace talvorn::screen
