// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/race_clock.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock.hpp"

namespace talvorn::timer {
namespace {

using platform::ManualClock;

// Ten o'clock in hundredths of a second since midnight, 360000 to the hour. The LL suffix keeps
// the product in 64 bits.
constexpr std::int64_t kTenAm = 10LL * 360000;

// Seconds are given in tenths within the minute, so at(1, 100) is 1:10.0.
ClockReading at(int minutes, int seconds_tenths) {
    return ClockReading{minutes, seconds_tenths};
}

// A stopped clock showing the given reading, reached by running it that long.
void run_to(RaceClock& race, ManualClock& clock, int tenths) {
    // start() resumes from whatever the clock shows, so the result equals the given tenths only
    // for a race still at zero. Callers pass a fresh one.
    race.start();
    clock.advance_hundredths(tenths * 10LL);
    race.advance();
    race.stop();
}

TEST(RaceClock, NewClockIsStoppedAtZero) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    EXPECT_FALSE(race.running());
    EXPECT_TRUE(race.read().is_zero());
    clock.advance_hundredths(500);
    // advance() tells whether the reading changed, and a stopped clock's reading does not, however
    // much time passes.
    EXPECT_FALSE(race.advance());
    EXPECT_TRUE(race.read().is_zero());
}

TEST(RaceClock, RunningReadingsTruncateToTheTenth) {
    struct Case {
        std::int64_t after_us;
        ClockReading expected;
    };
    // Elapsed time is cut to whole tenths, not rounded: 3,299,999 us is still 3.2 seconds. The
    // reading has two minute digits, so 100 minutes shows zero again and 100:07.3 shows 0:07.3.
    const Case cases[] = {
        {0, at(0, 0)},
        {99'999, at(0, 0)},
        {100'000, at(0, 1)},
        {3'250'000, at(0, 32)},
        {3'299'999, at(0, 32)},
        {59'999'999, at(0, 599)},
        {60'000'000, at(1, 0)},
        {(63LL * 60 + 5) * 1'000'000, at(63, 50)},
        {(99LL * 60 + 59) * 1'000'000 + 900'000, at(99, 599)},
        {100LL * 60 * 1'000'000, at(0, 0)},
        {(100LL * 60 + 7) * 1'000'000 + 300'000, at(0, 73)},
    };
    for (const Case& c : cases) {
        ManualClock clock(kTenAm);
        RaceClock race(clock);
        race.start();
        clock.advance_us(c.after_us);
        race.advance();
        EXPECT_EQ(race.read(), c.expected) << "after " << c.after_us << " us";
    }
}

TEST(RaceClock, StartThreeAndAQuarterSecondsShowsThreePointTwo) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    race.start();
    clock.advance_hundredths(325);
    EXPECT_TRUE(race.advance());
    EXPECT_EQ(race.read(), at(0, 32));
    EXPECT_FALSE(race.advance());  // nothing moved
}

TEST(RaceClock, StopKeepsTheReadingAndStartResumesFromIt) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    race.start();
    // 7000 hundredths are 70 seconds, shown as 1:10.0. Starting again takes this as the base of
    // 700 tenths, and the 2.5 seconds run after that are added to it, giving 1:12.5.
    clock.advance_hundredths(7000);
    race.advance();
    race.stop();
    EXPECT_EQ(race.read(), at(1, 100));
    clock.advance_hundredths(123'456);  // the stopped interval does not count
    EXPECT_FALSE(race.advance());
    EXPECT_EQ(race.read(), at(1, 100));
    race.start();
    EXPECT_EQ(race.base_tenths(), 700);
    clock.advance_hundredths(250);
    race.advance();
    EXPECT_EQ(race.read(), at(1, 125));
}

TEST(RaceClock, ReadingAfterTheLastTenthOfTheHundredthMinuteIsZero) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    // 59,999 tenths is 99:59.9, the highest reading. One tenth more wraps to zero, and the clock
    // goes on counting from there.
    run_to(race, clock, 99 * 600 + 599);
    EXPECT_EQ(race.read(), at(99, 599));
    race.start();
    clock.advance_hundredths(10);
    race.advance();
    EXPECT_EQ(race.read(), at(0, 0));
    clock.advance_hundredths(10);
    race.advance();
    EXPECT_EQ(race.read(), at(0, 1));
}

TEST(RaceClock, ResetStopsAtZero) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    race.start();
    clock.advance_hundredths(4321);
    race.advance();
    race.reset();
    EXPECT_FALSE(race.running());
    EXPECT_TRUE(race.read().is_zero());
    // A stopped clock has no next change, so nothing needs to wait for one.
    EXPECT_FALSE(race.next_change_us().has_value());
}

// One row of the digit test: a start reading, the screen columns clicked in order with one button,
// and the reading expected after the last click.
struct DigitCase {
    const char* what;
    int start_tenths;  // reading before the clicks
    std::vector<int> columns;
    ClickButton button;
    ClockReading expected;
};

TEST(RaceClock, AdjustDigits) {
    // Columns 68 and 69 are the minutes digits, 71 and 72 the seconds digits. Left adds one and
    // the other button takes one away, within the single digit and without carry. A tens digit
    // that brings the value to 60 or more then loses 60: right on 03 gives 93, then 33. A seconds
    // click also clears the tenths, so 34.5 becomes 44.0, while a minutes click keeps them.
    const std::vector<DigitCase> cases = {
        {"three left clicks on the seconds units", 0, {72, 72, 72}, ClickButton::Left, at(0, 30)},
        {"right click on seconds tens 03 -> 93 -> 33", 30, {71}, ClickButton::Other, at(0, 330)},
        {"left on minutes tens 55 -> 65 -> 05", 55 * 600, {68}, ClickButton::Left, at(5, 0)},
        {"left on minutes tens 59 -> 69 -> 09", 59 * 600, {68}, ClickButton::Left, at(9, 0)},
        {"left on minutes units 09 -> 00, no carry", 9 * 600, {69}, ClickButton::Left, at(0, 0)},
        {"right on minutes units 00 -> 09", 0, {69}, ClickButton::Other, at(9, 0)},
        {"right on minutes tens 05 -> 95 -> 35", 5 * 600, {68}, ClickButton::Other, at(35, 0)},
        {"minutes digits leave the seconds and tenths",
         5 * 600 + 73,
         {69},
         ClickButton::Left,
         at(6, 73)},
        {"seconds digit clears the tenths", 73, {72}, ClickButton::Left, at(0, 80)},
        {"seconds units 09 -> 00, no carry", 90, {72}, ClickButton::Left, at(0, 0)},
        {"seconds tens 59 -> 09", 590, {71}, ClickButton::Left, at(0, 90)},
        {"seconds units 59 -> 50, never 60", 590, {72}, ClickButton::Left, at(0, 500)},
        {"right on seconds tens 00 -> 90 -> 30", 0, {71}, ClickButton::Other, at(0, 300)},
        {"right on seconds units 00 -> 09", 0, {72}, ClickButton::Other, at(0, 90)},
        {"minutes kept while seconds change", 12 * 600 + 345, {71}, ClickButton::Left, at(12, 440)},
    };
    for (const DigitCase& c : cases) {
        ManualClock clock(kTenAm);
        RaceClock race(clock);
        run_to(race, clock, c.start_tenths);
        for (int column : c.columns) {
            EXPECT_TRUE(race.adjust_digit(column, c.button)) << c.what;
        }
        EXPECT_EQ(race.read(), c.expected) << c.what;
        // Adjusting must not start a stopped clock.
        EXPECT_FALSE(race.running()) << c.what;
    }
}

TEST(RaceClock, ColumnsThatAreNoDigitChangeNothing) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    run_to(race, clock, 12 * 600 + 345);
    // These are the cells around and between the digits that can be set: the colon at 70, the
    // point at 73, the tenths at 74, and the neighbours 67 and 75. The tenths are shown but cannot
    // be clicked.
    for (int column : {67, 70, 73, 74, 75}) {
        EXPECT_FALSE(race.adjust_digit(column, ClickButton::Left)) << column;
    }
    EXPECT_EQ(race.read(), at(12, 345));
}

TEST(RaceClock, AdjustingWhileRunningContinuesFromTheNewReading) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    race.start();
    clock.advance_hundredths(1000);
    race.advance();
    ASSERT_EQ(race.read(), at(0, 100));
    ASSERT_TRUE(race.adjust_digit(71, ClickButton::Left));
    EXPECT_TRUE(race.running());
    EXPECT_EQ(race.read(), at(0, 200));
    // The new reading becomes the base and counting restarts at the click. If the old start were
    // kept, the first ten seconds would be counted twice. Another 1.55 seconds give 21.5.
    EXPECT_EQ(race.base_tenths(), 200);
    clock.advance_hundredths(155);
    race.advance();
    EXPECT_EQ(race.read(), at(0, 215));
}

TEST(RaceClock, CountsOnAcrossMidnight) {
    ManualClock clock(23LL * 360000 + 59 * 6000 + 30 * 100);  // 23:59:30.00
    RaceClock race(clock);
    race.start();
    EXPECT_EQ(race.start_time_hundredths(), 23LL * 360000 + 59 * 6000 + 3000);
    clock.advance_hundredths(6000);  // 00:00:30 the next day
    race.advance();
    EXPECT_EQ(race.read(), at(1, 0));
    race.stop();
    clock.advance_hundredths(100);
    race.start();  // started after midnight
    // Start times count on past 24 hours instead of returning to zero. This one is 24:00:31, so
    // the elapsed time after midnight cannot turn negative.
    EXPECT_GT(race.start_time_hundredths(), 24LL * 360000);
    clock.advance_hundredths(1234);
    race.advance();
    EXPECT_EQ(race.read(), at(1, 123));
}

TEST(RaceClock, ReadingAtAnArrivalStamp) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    const std::int64_t before_start = clock.monotonic_us();
    clock.advance_us(2'000'000);
    race.start();
    clock.advance_us(4'370'000);
    // The stamp is 4.37 seconds after the start, though the clock is advanced later, at 6.0
    // seconds. reading_at works from the stamp, so it gives 4.3; 30,000 us more reaches exactly
    // 4.4.
    const std::int64_t stamp = clock.monotonic_us();
    clock.advance_us(1'630'000);
    race.advance();
    EXPECT_EQ(race.read(), at(0, 60));
    EXPECT_EQ(race.reading_at(stamp), at(0, 43));  // stamped before the last advance
    EXPECT_EQ(race.reading_at(stamp + 29'999), at(0, 43));
    EXPECT_EQ(race.reading_at(stamp + 30'000), at(0, 44));
    EXPECT_EQ(race.reading_at(before_start), at(0, 0));  // never negative
    race.stop();
    EXPECT_EQ(race.reading_at(stamp), at(0, 60));  // a stopped clock: what it shows
}

TEST(RaceClock, ReadingAtBeforeARestartIsTheRestartReading) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    run_to(race, clock, 700);
    const std::int64_t earlier = clock.monotonic_us();
    clock.advance_us(5'000'000);
    race.start();
    // The stamp is from before the restart, so the time since the start is taken as zero and the
    // base of 700 tenths, 1:10.0, is returned.
    EXPECT_EQ(race.reading_at(earlier), at(1, 100));
}

TEST(RaceClock, NextChangeIsTheNextTenthBoundary) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    EXPECT_FALSE(race.next_change_us().has_value());
    const std::int64_t start = clock.monotonic_us();
    race.start();
    EXPECT_EQ(race.next_change_us(), start + 100'000);
    clock.advance_us(250'000);
    // No advance() has been called since the start, so the next change is worked out from the time
    // now, not from the last reading shown.
    EXPECT_EQ(race.next_change_us(), start + 300'000);
    clock.advance_us(50'000);  // exactly on a boundary: the next one
    EXPECT_EQ(race.next_change_us(), start + 400'000);
    // This leaves the clock at start + 399,999 us, one microsecond before the boundary. The step
    // computed below is therefore zero and changes nothing, and the single microsecond after it
    // moves the reading from 3.9 to 4.0.
    clock.advance_us(99'999);
    ASSERT_TRUE(race.next_change_us().has_value());
    const std::int64_t next = *race.next_change_us();
    race.advance();
    const ClockReading shown = race.read();
    clock.advance_us(next - clock.monotonic_us() - 1);
    EXPECT_FALSE(race.advance());
    EXPECT_EQ(race.read(), shown);
    clock.advance_us(1);
    EXPECT_TRUE(race.advance());
    race.stop();
    EXPECT_FALSE(race.next_change_us().has_value());
}

TEST(RaceClock, ResumeRunsOnFromAnEarlierStart) {
    struct Case {
        const char* what;
        std::int64_t base_tenths;
        std::int64_t elapsed_us;
        ClockReading shown;           // at once
        ClockReading after_a_second;  // one second later
    };
    // The reading is the base plus the elapsed time, cut to tenths: 12:04.56 shows 12:04.5. For
    // the wrap, 59,990 tenths plus 10 make 60,000, which shows as zero. A negative gap counts as
    // zero, so the base is shown and runs on from there.
    const Case cases[] = {
        {"from zero, 12 minutes 4.56 seconds ago", 0, (12LL * 60 + 4) * 1'000'000 + 560'000,
         at(12, 45), at(12, 55)},
        {"from a set reading", 30 * 600, 2'500'000, at(30, 25), at(30, 35)},
        {"a gap past 99:59.9 starts again at zero", 99 * 600 + 590, 1'000'000, at(0, 0), at(0, 10)},
        {"a wall clock set back counts as no gap", 600, -5'000'000, at(1, 0), at(1, 10)},
    };
    for (const Case& c : cases) {
        ManualClock clock(kTenAm);
        RaceClock race(clock);
        race.resume(c.base_tenths, c.elapsed_us);
        EXPECT_TRUE(race.running()) << c.what;
        // resume() sets the reading itself, so it is right before the first advance().
        EXPECT_EQ(race.read(), c.shown) << c.what;
        // The base stays as it was passed in; the elapsed time goes into the start time instead.
        EXPECT_EQ(race.base_tenths(), c.base_tenths) << c.what;
        clock.advance_us(1'000'000);
        race.advance();
        EXPECT_EQ(race.read(), c.after_a_second) << c.what;
    }
}

TEST(RaceClock, ResumedClockStopsAndStartsLikeAnyOther) {
    ManualClock clock(kTenAm);
    RaceClock race(clock);
    race.resume(0, 90'000'000);  // started a minute and a half before this program
    // The start time lies 90 seconds before ten o'clock, at 9:58:30, though the clock object did
    // not exist then.
    EXPECT_EQ(race.start_time_hundredths(), kTenAm - 9000);
    // 100 seconds ago is ten seconds before that start, so the reading is the base, zero.
    EXPECT_EQ(race.reading_at(clock.monotonic_us() - 100'000'000), at(0, 0));
    ASSERT_TRUE(race.next_change_us().has_value());
    // 90 seconds is exactly on a tenth, so the next change is a full tenth away.
    EXPECT_EQ(*race.next_change_us(), clock.monotonic_us() + 100'000);
    race.stop();
    EXPECT_EQ(race.read(), at(1, 300));
    clock.advance_us(10'000'000);
    race.start();
    clock.advance_us(500'000);
    race.advance();
    // The ten seconds spent stopped are left out: 1:30.0 plus half a second is 1:30.5.
    EXPECT_EQ(race.read(), at(1, 305));
}

}  // namespace
}  // namespace talvorn::timer
