// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::screen {
namespace {

// Checks that input set for a given instant of a manual clock keeps that instant as its stamp,
// however late it is noticed or read. Each test builds an Arrivals, scripts typed keys and timed
// events relative to t0, then moves the clock, either directly or through a read that waits.
// Arrivals reach the listener and the reads, and the tests compare what each of them sees. Times
// are in microseconds.
constexpr std::int64_t kSecond = 1'000'000;

// The order of the members matters: terminal and t0 are initialised from clock, so clock comes
// first. The listener captures this, so a copy of the object would still record into the original.
struct Arrivals {
    platform::ManualClock clock;
    HeadlessTerminal terminal{clock};
    std::int64_t t0 = clock.monotonic_us();
    std::vector<InputEvent> announced;

    Arrivals() {
        terminal.set_arrival_listener([this](const InputEvent& e) { announced.push_back(e); });
    }

    // Starts from an empty list, so the result holds the events of this one call. A timeout of 0
    // does not wait and -1 waits without limit.
    std::vector<InputEvent> read(std::int64_t timeout_us) {
        std::vector<InputEvent> out;
        terminal.read_input(out, timeout_us);
        return out;
    }
};

std::uint8_t character_of(const InputEvent& e) {
    return e.key.character;
}

TEST(TimedArrivals, ASeamThatBlocksByAdvancingTheClockSeesTheArrivalAtItsInstant) {
    Arrivals a;
    a.terminal.space_at(a.t0 + 1 * kSecond).type("x");
    // A printer seam "blocks" for 5 s: the SPACE is stamped and announced the
    // moment the clock passes its instant, long before any read.
    std::vector<std::int64_t> announced_at_clock;
    // Takes the place of the fixture's listener, so it must fill announced itself.
    a.terminal.set_arrival_listener([&](const InputEvent& e) {
        a.announced.push_back(e);
        announced_at_clock.push_back(a.clock.monotonic_us());
    });
    a.clock.advance_us(5 * kSecond);
    ASSERT_EQ(a.announced.size(), 1U);
    EXPECT_EQ(a.announced[0].stamp_us, a.t0 + 1 * kSecond);
    EXPECT_EQ(announced_at_clock[0], a.t0 + 5 * kSecond);  // announced during the block

    // The next read hands them over first, then the script goes on.
    const auto first = a.read(0);
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(character_of(first[0]), ' ');
    EXPECT_EQ(first[0].stamp_us, a.t0 + 1 * kSecond);
    const auto second = a.read(0);
    ASSERT_EQ(second.size(), 1U);
    EXPECT_EQ(character_of(second[0]), 'x');
    // Typed input has no instant of its own: it is stamped with the clock at the read, here 5 s.
    EXPECT_EQ(second[0].stamp_us, a.t0 + 5 * kSecond);
    EXPECT_EQ(a.announced.size(), 2U);
    EXPECT_TRUE(a.terminal.script_done());
}

TEST(TimedArrivals, AScriptedWaitEndsAtTheArrivalAndGoesOnAfterwards) {
    Arrivals a;
    a.terminal.advance_us(3 * kSecond).type("y");
    a.terminal.arrive_at(a.t0 + 2 * kSecond, {InputEvent::of_key({KeyName::Character, 'a', 0}),
                                              InputEvent::of_mouse({kButton1Down, 4, 5})});
    a.terminal.space_at(a.t0 + 1 * kSecond);  // added later, arrives earlier

    // The scripted advance is 3 s long, but the wait stops at the arrival after 1 s and the script
    // keeps the rest.
    auto got = a.read(-1);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(character_of(got[0]), ' ');
    EXPECT_EQ(got[0].stamp_us, a.t0 + 1 * kSecond);
    EXPECT_EQ(a.clock.monotonic_us(), a.t0 + 1 * kSecond);

    got = a.read(-1);
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(character_of(got[0]), 'a');
    EXPECT_EQ(got[1].kind, InputKind::Mouse);
    EXPECT_EQ(got[1].stamp_us, a.t0 + 2 * kSecond);

    EXPECT_TRUE(a.read(-1).empty());  // the rest of the advance
    EXPECT_EQ(a.clock.monotonic_us(), a.t0 + 3 * kSecond);
    got = a.read(-1);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(character_of(got[0]), 'y');
    // With nothing left to wait for, a wait without limit throws instead of hanging.
    EXPECT_THROW(a.read(-1), ScriptExhausted);
}

TEST(TimedArrivals, WithOnlyTimedArrivalsLeftAWaitRunsToThemOrToItsTimeout) {
    Arrivals a;
    a.terminal.space_at(a.t0 + 2 * kSecond);
    EXPECT_TRUE(a.read(0).empty());  // a read that does not wait moves no time
    EXPECT_EQ(a.clock.monotonic_us(), a.t0);
    EXPECT_TRUE(a.read(kSecond / 2).empty());
    EXPECT_EQ(a.clock.monotonic_us(), a.t0 + kSecond / 2);
    // Half a second has already passed, so this wait moves the clock by the remaining 1.5 s.
    const auto got = a.read(-1);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].stamp_us, a.t0 + 2 * kSecond);
    EXPECT_TRUE(a.terminal.script_done());
}

TEST(TimedArrivals, AnArrivalKeepsItsInstantWhenTheProgramReadsMuchLater) {
    Arrivals a;
    ScreenServices screen(a.terminal, a.clock);
    a.terminal.start();
    a.terminal.space_at(a.t0 + 1 * kSecond);
    a.clock.advance_us(5 * kSecond);  // the main loop was busy all this time
    ASSERT_TRUE(screen.keyboard_status());
    EXPECT_EQ(screen.read_key(), (KeyRecord{kDataKey, ' '}));
    EXPECT_EQ(screen.last_key_stamp_us(), a.t0 + 1 * kSecond);
}

}  // namespace
}  // namespace talvorn::screen
