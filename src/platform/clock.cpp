// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.hpp"

#include <ctime>

#include "platform/local_time.hpp"

namespace talvorn::platform {

namespace {

// Both clocks pair a monotonic reading with a time of day and get a later time of day by adding
// the monotonic time elapsed since. The real clock takes that pair in its constructor from the
// system's clocks, read in microseconds; the manual one moves its own counter, and its wall clock
// follows that counter.
std::int64_t read_us(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace

SystemClock::SystemClock() {
    // Read both clocks back to back; the anchor is off by well under a millisecond.
    const std::int64_t wall_us = read_us(CLOCK_REALTIME);
    anchor_monotonic_us_ = read_us(CLOCK_MONOTONIC);
    const time_t seconds = static_cast<time_t>(wall_us / 1'000'000);
    tm local{};
    localtime_r(&seconds, &local);
    anchor_time_of_day_us_ =
        ((static_cast<std::int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) *
            1'000'000 +
        wall_us % 1'000'000;
}

std::int64_t SystemClock::monotonic_us() const {
    return read_us(CLOCK_MONOTONIC);
}

std::int64_t SystemClock::time_of_day_hundredths_at(std::int64_t monotonic) const {
    // The parts are added in microseconds and divided once: 5,000 and 5,000 make one hundredth,
    // where dividing each first would give zero.
    return (anchor_time_of_day_us_ + (monotonic - anchor_monotonic_us_)) / 10'000;
}

CalendarDate SystemClock::today() const {
    const LocalTime now = local_time_of(wall_clock_ms()).value_or(LocalTime{});
    return CalendarDate{now.year, now.month, now.day};
}

std::int64_t SystemClock::wall_clock_ms() const {
    return read_us(CLOCK_REALTIME) / 1000;
}

ManualClock::ManualClock(std::int64_t time_of_day_hundredths)
    : anchor_time_of_day_hundredths_(time_of_day_hundredths) {}

std::int64_t ManualClock::time_of_day_hundredths_at(std::int64_t monotonic) const {
    return anchor_time_of_day_hundredths_ + (monotonic - anchor_monotonic_us_) / 10'000;
}

void ManualClock::advance_us(std::int64_t us) {
    monotonic_us_ += us;
    if (advance_observer_) {
        advance_observer_(monotonic_us_.load());
    }
}

std::int64_t ManualClock::wall_clock_ms() const {
    return wall_base_ms_ + (monotonic_us_ - anchor_monotonic_us_) / 1000;
}

}  // namespace talvorn::platform
