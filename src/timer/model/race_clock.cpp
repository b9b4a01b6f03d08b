// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/race_clock.hpp"

#include <algorithm>

namespace talvorn::timer {

namespace {

// Turns monotonic microsecond stamps into a reading of minutes and seconds-tenths. A run is held
// as a base in tenths plus the instant it began; elapsed_tenths_at adds the whole tenths passed
// since then, and reading_from_tenths wraps the sum into a reading. The shown reading is stored
// apart from the run and stays at its last value until a member sets it again, so start continues
// from what was last shown, which may lag the true elapsed time.
constexpr int kMinutesWrap = 100;
constexpr int kSecondsTenthsWrap = 600;

int step_digit(int digit, ClickButton button) {
    // Adding 9 modulo 10 lowers the digit by one without a negative remainder: 0 gives 9, and 4
    // gives 3.
    return button == ClickButton::Left ? (digit + 1) % 10 : (digit + 9) % 10;
}

// Replaces the tens (place 10) or units (place 1) digit of a two-digit value.
int with_digit_stepped(int value, int place, ClickButton button) {
    const int digit = (value / place) % 10;
    // Nothing carries into the other digit: raising the tens of 47 gives 47 - 40 + 50 = 57, and
    // raising the tens of 97 gives 07.
    return value - digit * place + step_digit(digit, button) * place;
}

}  // namespace

ClockReading reading_from_tenths(std::int64_t tenths) {
    const std::int64_t t = std::max<std::int64_t>(tenths, 0);
    // Both parts wrap on their own, so 60,005 tenths give minutes 100 % 100 = 0 and seconds-tenths
    // 5.
    return ClockReading{static_cast<int>((t / kTenthsPerMinute) % kMinutesWrap),
                        static_cast<int>(t % kSecondsTenthsWrap)};
}

void RaceClock::reset() {
    reading_ = ClockReading{};
    running_ = false;
    base_tenths_ = 0;
}

void RaceClock::start() {
    // Taking the base from the shown reading leaves out the time spent stopped.
    base_tenths_ = reading_.tenths();
    start_us_ = clock_->monotonic_us();
    start_time_hundredths_ = clock_->time_of_day_hundredths_at(start_us_);
    running_ = true;
}

void RaceClock::resume(std::int64_t base_tenths, std::int64_t elapsed_us_since_start) {
    const std::int64_t now = clock_->monotonic_us();
    base_tenths_ = std::max<std::int64_t>(base_tenths, 0);
    start_us_ = now - std::max<std::int64_t>(elapsed_us_since_start, 0);
    start_time_hundredths_ = clock_->time_of_day_hundredths_at(start_us_);
    running_ = true;
    // elapsed_tenths_at uses the base and the start instant, so both are set before this. Reusing
    // the same `now` makes the gap exactly the one given: base 100 and 2,500,000 microseconds give
    // 125 tenths.
    reading_ = reading_from_tenths(elapsed_tenths_at(now));
}

void RaceClock::stop() {
    running_ = false;
}

bool RaceClock::advance() {
    if (!running_) {
        return false;
    }
    const ClockReading now = reading_from_tenths(elapsed_tenths_at(clock_->monotonic_us()));
    const bool changed = now != reading_;
    reading_ = now;
    return changed;
}

std::optional<ClockReading> RaceClock::digit_stepped(ClockReading r, int column,
                                                     ClickButton button) {
    switch (column) {
        case kClockMinutesTensColumn:
        case kClockMinutesUnitsColumn:
            r.minutes =
                with_digit_stepped(r.minutes, column == kClockMinutesTensColumn ? 10 : 1, button);
            // A stepped value above 59 is brought back by 60, not clamped: raising the tens of 55
            // gives 65, then 05; lowering the tens of 05 gives 95, then 35.
            if (r.minutes > 59) {
                r.minutes -= 60;
            }
            return r;
        case kClockSecondsTensColumn:
        case kClockSecondsUnitsColumn: {
            const int seconds = with_digit_stepped(
                r.seconds_tenths / 10, column == kClockSecondsTensColumn ? 10 : 1, button);
            // The tenths are dropped by any seconds click: raising the units of 12.7 gives 13.0.
            r.seconds_tenths = seconds * 10;
            if (r.seconds_tenths > 590) {
                r.seconds_tenths -= 600;
            }
            return r;
        }
        default:
            return std::nullopt;
    }
}

bool RaceClock::adjust_digit(int column, ClickButton button) {
    const std::optional<ClockReading> r = digit_stepped(reading_, column, button);
    if (!r) {
        return false;
    }
    reading_ = *r;
    if (running_) {
        start();
    }
    return true;
}

void RaceClock::run_from(ClockReading from, std::int64_t start_us) {
    base_tenths_ = from.tenths();
    start_us_ = start_us;
    start_time_hundredths_ = clock_->time_of_day_hundredths_at(start_us_);
    running_ = true;
    reading_ = reading_from_tenths(elapsed_tenths_at(clock_->monotonic_us()));
}

void RaceClock::stop_showing(ClockReading reading) {
    running_ = false;
    reading_ = reading;
}

ClockReading RaceClock::reading_at(std::int64_t monotonic_us) const {
    if (!running_) {
        return reading_;
    }
    return reading_from_tenths(elapsed_tenths_at(monotonic_us));
}

std::optional<std::int64_t> RaceClock::next_change_us() const {
    if (!running_) {
        return std::nullopt;
    }
    const std::int64_t since = std::max<std::int64_t>(clock_->monotonic_us() - start_us_, 0);
    // The result lies strictly after the current boundary: 250,000 microseconds into the run gives
    // start + 300,000, and exactly 200,000 gives start + 300,000 too.
    return start_us_ + (since / kMicrosecondsPerTenth + 1) * kMicrosecondsPerTenth;
}

std::int64_t RaceClock::elapsed_tenths_at(std::int64_t monotonic_us) const {
    // Counted from the monotonic stamps themselves rather than from two time-of-day
    // readings rounded down to the hundredth, which could put a reading a hundredth
    // ahead of the true elapsed time; and an instant before the start counts as the start.
    const std::int64_t since = std::max<std::int64_t>(monotonic_us - start_us_, 0);
    return base_tenths_ + since / kMicrosecondsPerTenth;
}

}  // namespace talvorn::timer
