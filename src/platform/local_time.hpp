// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace talvorn::platform {

// A date and time on this machine's clock face, by its time zone's rules.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int utc_offset_minutes = 0;  // east of UTC positive
};

// The local time of a wall-clock instant (milliseconds since the epoch; before
// 1970 too, the milliseconds counted forward from the second). None when the
// system has no local time for it.
std::optional<LocalTime> local_time_of(std::int64_t wall_clock_ms);

// The instant a local date and time stands for, daylight saving as the time
// zone has it on that date. The UTC offset and milliseconds of `local` count
// for nothing here but the milliseconds, which are added.
std::int64_t wall_clock_ms_of(const LocalTime& local);

// "2026-12-18T14:02:11", then ".250" with milliseconds, then "+01:00" with the
// UTC offset; "?" when the instant has no local time.
struct LocalTimeForm {
    bool milliseconds = false;
    bool utc_offset = false;
};
std::string local_time_text(std::int64_t wall_clock_ms, LocalTimeForm form);

}  // namespace talvorn::platform
