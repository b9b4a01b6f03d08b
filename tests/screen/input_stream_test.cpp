// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::screen {
namespace {

// Checks how ScreenServices hands out the keys and mouse events that a HeadlessTerminal has been
// scripted to deliver, and how runs of character and attribute cells are saved, restored and
// clipped. An input test builds its own Services, queues events and clock advances on the
// terminal, then reads them back through the screen. The terminal and the screen share one
// ManualClock, which moves when the screen waits and reaches a scripted advance, so expected
// stamps are exact sums.
struct Services {
    platform::ManualClock clock;
    // Members are built in declaration order, so the clock must stay above the terminal and the
    // screen constructed from it.
    HeadlessTerminal terminal{clock};
    ScreenServices screen{terminal, clock};
    MouseHandle mouse = 0;

    explicit Services(bool with_mouse = true) {
        terminal.set_mouse_available(with_mouse);
        terminal.start();
        screen.set_mouse_support(true);
        std::uint16_t buttons = 0;
        // The result is dropped because it is nonzero when with_mouse is false; the test without a
        // mouse calls init_mouse again to check that.
        screen.init_mouse(mouse, buttons);
    }
};

TEST(InputStream, KeyboardStatusNeverConsumesAKey) {
    Services s;
    s.terminal.type("x");
    EXPECT_TRUE(s.screen.keyboard_status());
    EXPECT_TRUE(s.screen.keyboard_status());
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, 'x'}));
    EXPECT_FALSE(s.screen.keyboard_status());
}

TEST(InputStream, TheArrivalListenerSeesEachEventWithItsStampBeforeItIsRead) {
    Services s;
    std::vector<InputEvent> seen;
    s.screen.set_arrival_listener([&seen](const InputEvent& e) { seen.push_back(e); });
    s.terminal.advance_hundredths(50).space().advance_hundredths(20).type("x");
    // Taken before the first wait, while the scripted advance is still pending: 50 hundredths are
    // 500,000 microseconds, and the x follows 20 hundredths, or 200,000, later.
    const std::int64_t first_stamp = s.clock.monotonic_us() + 500'000;
    // A wait can end on the clock advance alone, with nothing for the listener yet, hence a loop
    // rather than a single call.
    while (seen.empty()) {
        s.screen.wait_for_input(std::nullopt);  // the advance, then the space
    }
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].key.character, ' ');
    EXPECT_EQ(seen[0].stamp_us, first_stamp);
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, ' '}));
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, 'x'}));
    // Two, not three: reading the space did not announce it a second time.
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[1].stamp_us, first_stamp + 200'000);
}

TEST(InputStream, MousePollDoesNotJumpAheadOfAWaitingKey) {
    Services s;
    s.terminal.together({InputEvent::of_key({KeyName::Character, 'a', 0}),
                         InputEvent::of_mouse({kButton1Down, 3, 4})});
    MouseEventRecord event;
    // The key is at the head of the queue, so this poll reports type 0 and leaves both events in
    // place. Once read_key has taken the key, the same poll yields the press.
    s.screen.read_mouse_event(s.mouse, event, false);
    EXPECT_EQ(event.type, 0);
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, 'a'}));
    s.screen.read_mouse_event(s.mouse, event, false);
    EXPECT_EQ(event.type, kButton1Down);
    EXPECT_EQ(event.row, 3);
    EXPECT_EQ(event.column, 4);
}

TEST(InputStream, AKeyBehindAMouseEventWaitsForTheMousePoll) {
    Services s;
    s.terminal.together({InputEvent::of_mouse({0, 3, 4}),  // a release left by the last box
                         InputEvent::of_mouse({kButton1Down, 5, 6}),
                         InputEvent::of_key({KeyName::Character, ' ', 0})});
    MouseEventRecord event;
    EXPECT_FALSE(s.screen.keyboard_status());
    s.screen.read_mouse_event(s.mouse, event, false);
    EXPECT_EQ(event.type, 0);
    EXPECT_FALSE(s.screen.keyboard_status());  // the press came before the SPACE
    s.screen.read_mouse_event(s.mouse, event, false);
    EXPECT_EQ(event.type, kButton1Down);
    EXPECT_TRUE(s.screen.keyboard_status());
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, ' '}));
}

TEST(InputStream, WaitingForAMouseEventKeepsKeysInOrder) {
    Services s;
    s.terminal.type("ab").release(1, 1);
    MouseEventRecord event;
    // The release stands behind two keys, so the waiting call has to get past them and still leave
    // them for read_key in their order.
    EXPECT_EQ(s.screen.read_mouse_event(s.mouse, event, true), 0);
    EXPECT_EQ(event.type, 0);
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, 'a'}));
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, 'b'}));
}

TEST(InputStream, PointerPositionIsThatOfTheNextEvent) {
    Services s;
    // The script counts cells from 1 and the screen from 0, so 10, 20 comes back as 9, 19. The
    // position is available before the event has been read.
    s.terminal.press(10, 20);
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    s.screen.get_mouse_position(s.mouse, row, column);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(column, 19);
}

TEST(InputStream, KeysCarryTheirArrivalStamp) {
    Services s;
    const auto start = s.clock.monotonic_us();
    s.terminal.advance_hundredths(12).space();
    // The first wait ends on the clock advance, the second on the space.
    s.screen.wait_for_input(std::nullopt);
    s.screen.wait_for_input(std::nullopt);
    ASSERT_TRUE(s.screen.keyboard_status());
    s.screen.read_key();
    EXPECT_EQ(s.screen.last_key_stamp_us(), start + 120'000);
}

TEST(InputStream, WithoutAMouseNoMouseEventIsReported) {
    Services s(false);
    std::uint16_t buttons = 0;
    MouseHandle handle = 0;
    EXPECT_NE(s.screen.init_mouse(handle, buttons), 0);
    s.terminal.click(3, 3).type("k");
    MouseEventRecord event;
    s.screen.read_mouse_event(handle, event, false);
    EXPECT_EQ(event.type, 0);
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, 'k'}));
}

TEST(InputStream, DisabledFunctionKeysAreNotRead) {
    Services s;
    // With this setting in force, read_key passes over function key 12 and gives 2 as its first
    // result.
    s.screen.set_key_setting(0, kFunctionKey, 11, 53);
    s.terminal.function_key(12).function_key(2);
    EXPECT_EQ(s.screen.read_key(), (KeyRecord{kFunctionKey, 2}));
}

TEST(InputStream, WaitWithADeadlineReturnsWhenTheClockMoves) {
    Services s;
    s.terminal.advance_hundredths(10);
    const auto before = s.clock.monotonic_us();
    // The argument is a point in time on the monotonic clock, not a duration. No event is queued,
    // so only the 10 hundredths, 100,000 microseconds, can end the wait.
    s.screen.wait_for_input(before + 100'000);
    EXPECT_EQ(s.clock.monotonic_us(), before + 100'000);
}

TEST(CellRuns, SavedCellsRestoreExactly) {
    Services s;
    s.screen.cells().write_text(3, 10, "hello", kBlackOnLightRed);
    std::array<std::uint8_t, 8> characters{};
    std::array<std::uint8_t, 8> attributes{};
    // Eight cells from column 9 reach column 16: one cell before the word, its five letters at 10
    // to 14, and two after it.
    s.screen.read_screen_chattrs(3, 9, characters, attributes);
    const CellBuffer before = s.screen.cells();
    s.screen.clear_screen(7);
    EXPECT_EQ(s.screen.cells().at(3, 10).attribute, 0x70);
    s.screen.cells() = before;
    s.screen.clear_screen(0);
    s.screen.write_screen_chattrs(3, 9, characters, attributes);
    EXPECT_EQ(s.screen.cells().at(3, 10), before.at(3, 10));
    EXPECT_EQ(s.screen.cells().at(3, 16), before.at(3, 16));
}

TEST(CellRuns, RunsAreClippedAtTheRightEdge) {
    CellBuffer cells;
    cells.write_text(0, 78, "abcd", kWhiteOnGreen);
    // The text starts at 78, so a and b fill the last two columns and the rest is cut off.
    EXPECT_EQ(cells.at(0, 79).character, 'b');
    std::array<std::uint8_t, 5> characters{};
    std::array<std::uint8_t, 5> attributes{};
    // Five cells are asked for from column 77, but only 77, 78 and 79 exist, so the count returned
    // is 3.
    EXPECT_EQ(cells.read_run(0, 77, characters, attributes), 3);
}

}  // namespace
}  // namespace talvorn::screen
