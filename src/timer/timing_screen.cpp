#include "timer/timing_screen.hpp"

#include "timer/timing_screen_layout.hpp"

namespace talvorn::timer {

TimingScreen::TimingScreen(ProgramServices& services, ProgramState& state)
    : services_(services), state_(state), screen_(services.screen) {}

TimingOutcome TimingScreen::run() {
    enter();
    for (;;) {
        if (const auto outcome = pass()) {
            return *outcome;
        }
    }
}

void TimingScreen::enter() {
    screen_.clear_screen(state_.background_colour);
    screen_.display(timing_screen_items());
    state_.table.grid_page = 1;
}

std::optional<TimingOutcome> TimingScreen::pass() {
    advance_clock();
    poll_mouse(screen_, state_.mouse_handle, state_.click);
    if (state_.click.state != ClickState::None) {
        if (const auto action = find_action(kTimingRegions, state_.click)) {
            return dispatch(*action);
        }
        return std::nullopt;
    }
    if (!screen_.keyboard_status()) {
        screen_.wait_for_input(next_clock_change());
        return std::nullopt;
    }
    const screen::KeyRecord key = screen_.read_key();
    if (key == screen::KeyRecord{screen::kDataKey, ' '}) {
        handle_space(screen_.last_key_stamp_us());
    } else if (key == screen::KeyRecord{screen::kFunctionKey, screen::kEscapeKey}) {
        return dispatch(kExit);
    }
    return std::nullopt;
}

std::optional<TimingOutcome> TimingScreen::dispatch(int action) {
    switch (action) {
        case kExit:
            return TimingOutcome::Exit;
        case kRestart:
            return TimingOutcome::Restart;
        default:
            return std::nullopt;
    }
}

void TimingScreen::handle_space(std::int64_t /*stamp_us*/) {}

std::optional<std::int64_t> TimingScreen::next_clock_change() const {
    return std::nullopt;
}

void TimingScreen::advance_clock() {}

}  // namespace talvorn::timer
