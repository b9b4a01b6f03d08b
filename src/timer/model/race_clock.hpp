// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.hpp"

namespace talvorn::timer {

inline constexpr int kTenthsPerMinute = 600;
inline constexpr std::int64_t kMicrosecondsPerTenth = 100'000;

// Where the clock stands (1-based): minutes "MM" from the minutes column, ":"
// after it, then "SS.T" from the seconds column. The screen draws and clicks
// the digits here, and the journal names a digit click by its column.
inline constexpr int kClockLine = 4;
inline constexpr int kClockMinutesTensColumn = 68;
inline constexpr int kClockMinutesUnitsColumn = kClockMinutesTensColumn + 1;
inline constexpr int kClockSecondsTensColumn = kClockMinutesTensColumn + 3;
inline constexpr int kClockSecondsUnitsColumn = kClockSecondsTensColumn + 1;

// What the clock shows: minutes 0 to 99 and seconds-tenths 0 to 599.
struct ClockReading {
    int minutes = 0;
    int seconds_tenths = 0;

    int tenths() const { return minutes * kTenthsPerMinute + seconds_tenths; }
    bool is_zero() const { return minutes == 0 && seconds_tenths == 0; }
    bool operator==(const ClockReading&) const = default;
};

// The reading for a count of elapsed tenths; after 99:59.9 it starts again at 00:00.0.
ClockReading reading_from_tenths(std::int64_t tenths);

// Which mouse button a click was made with: left, or any other (right, middle).
enum class ClickButton : std::uint8_t { Left, Other };

// The race clock: elapsed minutes, seconds and tenths since START, resumable
// and settable digit by digit. It moves only when advanced; each advance
// recomputes the reading from the platform clock, so a blocked loop loses nothing.
class RaceClock {
  public:
    explicit RaceClock(const platform::Clock& clock) : clock_(&clock) {}

    // Stopped at 00:00.0, for a new race.
    void reset();
    // Runs on from the reading last shown.
    void start();
    // Stops; the reading stays as last shown.
    void stop();
    // Runs from a start made before this program did (a race taken up again
    // after a crash): the reading at that start, and how long ago it was by
    // the wall clock. A negative gap (a wall clock set back) counts as none.
    void resume(std::int64_t base_tenths, std::int64_t elapsed_us_since_start);
    // Runs on from `from` since the monotonic instant `start_us` (the stamp of
    // the click that started it, or of a start recovered from the journal).
    void run_from(ClockReading from, std::int64_t start_us);
    // Stopped, showing `reading`.
    void stop_showing(ClockReading reading);
    // The reading a digit click gives from `reading`: the rules of
    // adjust_digit. None for a column that is no digit.
    static std::optional<ClockReading> digit_stepped(ClockReading reading, int column,
                                                     ClickButton button);
    // The reading at the last start.
    ClockReading read_base() const { return reading_from_tenths(base_tenths_); }
    // Monotonic instant of the last start.
    std::int64_t start_us() const { return start_us_; }
    // Recomputes the reading while running; true when the shown reading changed.
    bool advance();
    // Raises (left button) or lowers (other button) the digit under a clicked
    // column of line 4: 68 and 69 the minutes, 71 and 72 the seconds. False,
    // and nothing changes, for any other column. A running clock runs on from
    // the new reading.
    bool adjust_digit(int column, ClickButton button);

    // The reading as last shown.
    ClockReading read() const { return reading_; }
    // What the clock read at a monotonic instant, e.g. the arrival stamp of a
    // key: truncated to the tenth, never ahead of the elapsed time at that
    // instant. A stopped clock gives the reading it shows; an instant before
    // the last start gives the reading at that start.
    ClockReading reading_at(std::int64_t monotonic_us) const;
    // Monotonic microsecond at which the shown reading next changes (the next
    // tenth boundary) while running; none while stopped.
    std::optional<std::int64_t> next_change_us() const;

    bool running() const { return running_; }
    // Reading, in tenths, at the last start.
    std::int64_t base_tenths() const { return base_tenths_; }
    // Time of day (hundredths since midnight of the program's first day) at the
    // last start; beyond a day's 8,640,000 for a start after midnight.
    std::int64_t start_time_hundredths() const { return start_time_hundredths_; }

  private:
    std::int64_t elapsed_tenths_at(std::int64_t monotonic_us) const;

    const platform::Clock* clock_;
    ClockReading reading_{};
    bool running_ = false;
    std::int64_t base_tenths_ = 0;
    std::int64_t start_us_ = 0;
    std::int64_t start_time_hundredths_ = 0;
};

}  // namespace talvorn::timer
