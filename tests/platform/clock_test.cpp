// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.hpp"

#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

TEST(ManualClock, TimeOfDayCountsOnPastMidnight) {
    // In hundredths the start is 8,280,000 + 354,000 + 5,900 = 8,639,900, so two seconds more must
    // give 8,640,100. A clock that wrapped at midnight would give 100.
    ManualClock clock(23LL * 360000 + 59 * 6000 + 59 * 100);  // 23:59:59.00
    clock.advance_hundredths(200);
    EXPECT_EQ(clock.time_of_day_hundredths(), 24LL * 360000 + 100);
}

TEST(ManualClock, StampsConvertToTimeOfDay) {
    ManualClock clock(1000);
    const auto stamp = clock.monotonic_us();
    // 123,456 us is 12.3456 hundredths and the fraction is dropped, hence 1012, while the earlier
    // stamp still converts to 1000.
    clock.advance_us(123'456);
    EXPECT_EQ(clock.time_of_day_hundredths_at(stamp), 1000);
    EXPECT_EQ(clock.time_of_day_hundredths(), 1012);
}

TEST(SystemClock, IsMonotonicAndWithinOneDay) {
    SystemClock clock;
    const auto a = clock.monotonic_us();
    const auto b = clock.monotonic_us();
    EXPECT_LE(a, b);
    const auto tod = clock.time_of_day_hundredths();
    EXPECT_GE(tod, 0);
    // The bound lies one second past 24 hours, which leaves room for a reading of 23:59:60.
    EXPECT_LT(tod, 24LL * 360000 + 100);
}

}  // namespace
}  // namespace talvorn::platform
