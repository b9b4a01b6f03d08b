// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.hpp"

#include <cstdio>
#include <ctime>

namespace talvorn::platform {

// Converts between wall-clock milliseconds and local calendar fields, and formats an instant as
// text. local_time_of splits off the milliseconds and lets localtime_r apply the time zone;
// wall_clock_ms_of goes the other way through mktime, and local_time_text builds on local_time_of.
// Integer division rounds toward zero, so -1 ms first gives 0 s and -1 ms, and is then moved to
// second -1 with 999 ms.
std::optional<LocalTime> local_time_of(std::int64_t wall_clock_ms) {
    std::int64_t seconds = wall_clock_ms / 1000;
    std::int64_t ms = wall_clock_ms % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return std::nullopt;
    }
    return LocalTime{
        .year = local.tm_year + 1900,
        .month = local.tm_mon + 1,
        .day = local.tm_mday,
        .hour = local.tm_hour,
        .minute = local.tm_min,
        .second = local.tm_sec,
        .millisecond = static_cast<int>(ms),
        .utc_offset_minutes = static_cast<int>(local.tm_gmtoff / 60),
    };
}

std::int64_t wall_clock_ms_of(const LocalTime& local) {
    tm t{};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second;
    // A negative value makes mktime work out whether daylight saving applies; 0 would read the
    // fields as standard time.
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&t)) * 1000 + local.millisecond;
}

std::string local_time_text(std::int64_t wall_clock_ms, LocalTimeForm form) {
    const std::optional<LocalTime> local = local_time_of(wall_clock_ms);
    if (!local) {
        return "?";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local->year, local->month,
                  local->day, local->hour, local->minute, local->second);
    std::string out = text;
    if (form.milliseconds) {
        std::snprintf(text, sizeof text, ".%03d", local->millisecond);
        out += text;
    }
    if (form.utc_offset) {
        const int offset = local->utc_offset_minutes;
        // The sign is printed apart from the digits, since -30 minutes has an hour part of 0: it
        // gives "-00:30", and -330 gives "-05:30". The remainder keeps the hours to two digits.
        const int magnitude = (offset < 0 ? -offset : offset) % (100 * 60);
        std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60,
                      magnitude % 60);
        out += text;
    }
    return out;
}

}  // namespace talvorn::platform
