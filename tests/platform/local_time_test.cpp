// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.hpp"

#include <gtest/gtest.h>

#include "support/in_time_zone.hpp"

namespace talvorn::platform {
namespace {

using testing::InTimeZone;

// 2026-12-18 12:00:00.250 UTC.
constexpr std::int64_t kNoonUtcMs = 1'797'595'200'250;

TEST(LocalTimeText, TheFormsOfOneInstantInZonesEastAndWest) {
    struct Case {
        const char* zone;
        LocalTimeForm form;
        const char* text;
    };
    // In these POSIX zone strings the sign is reversed: "<+0130>-1:30" lies east of UTC, "<-05>5"
    // west of it.
    const Case cases[] = {
        {"UTC0", {}, "2026-12-18T12:00:00"},
        {"UTC0", {.milliseconds = true}, "2026-12-18T12:00:00.250"},
        {"UTC0", {.milliseconds = true, .utc_offset = true}, "2026-12-18T12:00:00.250+00:00"},
        {"<+0130>-1:30", {.utc_offset = true}, "2026-12-18T13:30:00+01:30"},
        {"<-05>5", {.milliseconds = true, .utc_offset = true}, "2026-12-18T07:00:00.250-05:00"},
        // Across midnight, the date is the local one.
        {"<+13>-13", {.utc_offset = true}, "2026-12-19T01:00:00+13:00"},
    };
    for (const Case& c : cases) {
        // The zone has to be set before the conversion, and the object lasts for one turn of the
        // loop.
        InTimeZone zone(c.zone);
        EXPECT_EQ(local_time_text(kNoonUtcMs, c.form), c.text) << c.zone;
    }
}

TEST(LocalTimeText, MillisecondsCountForwardFromTheSecondBefore1970Too) {
    InTimeZone zone("UTC0");
    const LocalTimeForm form{.milliseconds = true};
    // Rounding is downward: -1 ms is second -1 plus 999 ms, not second 0 minus 1 ms.
    EXPECT_EQ(local_time_text(-1, form), "1969-12-31T23:59:59.999");
    EXPECT_EQ(local_time_text(-1000, form), "1969-12-31T23:59:59.000");
    // 250 + 999 = 1249, which carries one second and leaves 249 ms.
    EXPECT_EQ(local_time_text(kNoonUtcMs + 999, form), "2026-12-18T12:00:01.249");
}

TEST(LocalTime, ComesBackToTheSameInstantInSummerAndWinter) {
    InTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 180 days before 18 December is 21 June, well inside summer time. The LL keeps the product,
    // 15,552,000,000, from overflowing a 32-bit int.
    const std::int64_t summer_ms = kNoonUtcMs - 180LL * 24 * 3600 * 1000;
    for (const std::int64_t instant : {kNoonUtcMs, summer_ms}) {
        const std::optional<LocalTime> local = local_time_of(instant);
        ASSERT_TRUE(local);
        EXPECT_EQ(wall_clock_ms_of(*local), instant);
    }
    EXPECT_EQ(local_time_of(kNoonUtcMs)->utc_offset_minutes, 60);
    EXPECT_EQ(local_time_of(summer_ms)->utc_offset_minutes, 120);
    EXPECT_EQ(local_time_of(kNoonUtcMs)->hour, 13);
}

}  // namespace
}  // namespace talvorn::platform
