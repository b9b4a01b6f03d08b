// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace talvorn::platform {

struct CalendarDate {
    int year = 2000;  // four digits
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
};

// The program's only source of time. Race times come from a monotonic count
// anchored once to the local time of day, so a wall-clock step (NTP, daylight
// saving) never changes a race time and a race across midnight counts on.
class Clock {
  public:
    virtual ~Clock() = default;

    // Monotonic microseconds: arrival stamps of input and wait deadlines.
    virtual std::int64_t monotonic_us() const = 0;

    // Hundredths of a second since midnight of the day the program started,
    // at the given monotonic instant. Past midnight it goes on above 8,640,000.
    virtual std::int64_t time_of_day_hundredths_at(std::int64_t monotonic_us) const = 0;

    // Today's date in the local calendar (for report headings).
    virtual CalendarDate today() const = 0;

    // Milliseconds since the Unix epoch by the wall clock: journal entries, and
    // the gap a crash left in a running race.
    virtual std::int64_t wall_clock_ms() const = 0;

    std::int64_t wall_clock_seconds() const { return wall_clock_ms() / 1000; }

    std::int64_t time_of_day_hundredths() const {
        return time_of_day_hundredths_at(monotonic_us());
    }
};

// The real clock: CLOCK_MONOTONIC anchored to the local time of day at construction.
class SystemClock final : public Clock {
  public:
    SystemClock();
    std::int64_t monotonic_us() const override;
    std::int64_t time_of_day_hundredths_at(std::int64_t monotonic_us) const override;
    CalendarDate today() const override;
    std::int64_t wall_clock_ms() const override;

  private:
    std::int64_t anchor_monotonic_us_ = 0;
    std::int64_t anchor_time_of_day_us_ = 0;
};

// A clock that moves only when told to: tests and the headless backend drive it.
class ManualClock final : public Clock {
  public:
    // Starts at the given time of day (hundredths since midnight).
    explicit ManualClock(std::int64_t time_of_day_hundredths = 10LL * 360000);

    std::int64_t monotonic_us() const override { return monotonic_us_.load(); }
    std::int64_t time_of_day_hundredths_at(std::int64_t monotonic_us) const override;
    CalendarDate today() const override { return today_; }
    std::int64_t wall_clock_ms() const override;

    // Every advance, the script's or a test seam's (a printer that "blocks" by
    // moving the clock on), tells the observer the new monotonic time.
    void advance_us(std::int64_t us);
    void advance_hundredths(std::int64_t hundredths) { advance_us(hundredths * 10000); }
    void set_advance_observer(std::function<void(std::int64_t now_us)> observer) {
        advance_observer_ = std::move(observer);
    }
    void set_today(CalendarDate date) { today_ = date; }
    void set_wall_clock_ms(std::int64_t ms) { wall_base_ms_ = ms; }

  private:
    // Atomic: the journal's arrival writer reads it from its own thread.
    std::atomic<std::int64_t> monotonic_us_{1'000'000'000};
    std::int64_t anchor_monotonic_us_ = 1'000'000'000;
    std::int64_t anchor_time_of_day_hundredths_ = 0;
    CalendarDate today_{2026, 10, 17};
    std::int64_t wall_base_ms_ = 1'792'224'000'000;
    std::function<void(std::int64_t)> advance_observer_;
};

}  // namespace talvorn::platform
