// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "platform/clock.hpp"
#include "screen/cp437.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::screen {
namespace {

// Runs whole field entries through ScreenServices, with a headless terminal for input and a manual
// clock for time stamps. A test describes a one-field screen, queues its keys and clicks on the
// terminal, then calls accept, which works through them until one ends the entry. The edited text
// comes back in the field's value and the reason for the end in a KeyRecord. The script therefore
// has to be queued before accept and has to contain something that ends the entry. Field and click
// positions are 1-based, while cells() and the last mouse position count from 0.
struct Services {
    // Declared first because the terminal and the screen are built from it: members are
    // initialised in declaration order and destroyed in reverse, so the clock outlives both.
    platform::ManualClock clock;
    HeadlessTerminal terminal{clock};
    ScreenServices screen{terminal, clock};
    MouseHandle mouse = 0;

    // Starts the terminal before the mouse calls, and switches mouse support on before the mouse
    // is set up. The buttons variable only satisfies the call; no test looks at it.
    Services() {
        terminal.start();
        screen.set_mouse_support(true);
        std::uint16_t buttons = 0;
        screen.init_mouse(mouse, buttons);
    }
};

// One row of the table below. The cursor is not visible at this level, so a case that moves it
// types a letter afterwards and shows the position through the value.
struct EntryCase {
    const char* name;
    std::string initial;
    std::function<void(HeadlessTerminal&)> script;
    std::string expected_value;
    KeyRecord expected_status;
};

// A 6-character name field at line 5, column 10.
class FieldEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(FieldEntry, EditsInPlaceAndReportsHowTheEntryEnded) {
    const EntryCase& c = GetParam();
    Services s;
    // The initial text in the table is as wide as this field, six positions, so the expected
    // values include the trailing blanks.
    ScreenDescription screen{alphanumeric_field(5, 10, 6, kBlackOnLightRed)};
    screen[0].value = c.initial;
    c.script(s.terminal);
    const KeyRecord status = s.screen.accept(screen);
    EXPECT_EQ(screen[0].value, c.expected_value);
    EXPECT_EQ(status.key_class, c.expected_status.key_class);
    EXPECT_EQ(status.code, c.expected_status.code);
    // The services also remember the last outcome, which must agree with what accept returned.
    EXPECT_EQ(s.screen.entry_status(), status);
}

// Keys that end the entry stand last in their scripts. Where the input under test must not end it,
// Enter follows, and the status {kNormalEnd, 0} then proves that the earlier event was passed
// over: function key 11 followed by Enter reports Enter, not a function key. For the click inside,
// column 13 is the fourth position of a field starting at 10, so Z replaces d.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldEntry,
    ::testing::Values(
        EntryCase{"EnterEndsNormally",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.type("XY").enter(); },
                  "XYc   ",
                  {kNormalEnd, 0}},
        EntryCase{"TypingPastTheEndOvertypesTheLastPosition",
                  "      ",
                  [](HeadlessTerminal& term) { term.type("ABCDEFGH").enter(); },
                  "ABCDEH",
                  {kNormalEnd, 0}},
        EntryCase{"LeftAtTheLeftEdgeEnds",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.key(KeyName::Left); },
                  "abc   ",
                  {kEditingKey, kEditLeft}},
        EntryCase{
            "LeftInsideMoves",
            "abc   ",
            [](HeadlessTerminal& term) { term.type("X").key(KeyName::Left).type("Y").enter(); },
            "Ybc   ",
            {kNormalEnd, 0}},
        EntryCase{"RightAtTheRightEdgeEnds",
                  "abcdef",
                  [](HeadlessTerminal& term) {
                      // Five presses bring the cursor to the last position; the sixth finds no
                      // room and ends the entry.
                      for (int i = 0; i < 6; ++i)
                          term.key(KeyName::Right);
                  },
                  "abcdef",
                  {kEditingKey, kEditRight}},
        EntryCase{"UpEndsAtOnce",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.key(KeyName::Up); },
                  "abc   ",
                  {kEditingKey, kEditUp}},
        EntryCase{"DownEndsAtOnce",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.key(KeyName::Down); },
                  "abc   ",
                  {kEditingKey, kEditDown}},
        EntryCase{"TabEndsWithEight",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.key(KeyName::Tab); },
                  "abc   ",
                  {kEditingKey, kEditTab}},
        EntryCase{"BackTabIsEditingKeyZero",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.key(KeyName::BackTab); },
                  "abc   ",
                  {kEditingKey, kEditBackTab}},
        EntryCase{"HomeEndPageKeysEnd",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.key(KeyName::End); },
                  "abc   ",
                  {kEditingKey, kEditEnd}},
        EntryCase{"EscapeIsFunctionKeyZero",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.type("Q").escape(); },
                  "Qbc   ",
                  {kFunctionKey, 0}},
        EntryCase{"F3IsFunctionKeyThree",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.function_key(3); },
                  "abc   ",
                  {kFunctionKey, 3}},
        EntryCase{"DisabledFunctionKeyIsIgnored",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.function_key(11).enter(); },
                  "abc   ",
                  {kNormalEnd, 0}},
        EntryCase{"BackspaceRemovesThePreviousCharacter",
                  "abcdef",
                  [](HeadlessTerminal& term) {
                      // The cursor stands on c after two Rights, so Backspace removes b and the
                      // rest moves left.
                      term.key(KeyName::Right).key(KeyName::Right).key(KeyName::Backspace).enter();
                  },
                  "acdef ",
                  {kNormalEnd, 0}},
        EntryCase{"DeleteRemovesTheCharacterUnderTheCursor",
                  "abcdef",
                  [](HeadlessTerminal& term) { term.key(KeyName::Delete).enter(); },
                  "bcdef ",
                  {kNormalEnd, 0}},
        EntryCase{"ControlCharactersAreNotTyped",
                  "abc   ",
                  [](HeadlessTerminal& term) {
                      // Passes the raw character code 3 as a key event; the field refuses it and
                      // Enter ends the entry with the text unchanged.
                      term.key(KeyInput{KeyName::Character, 3, 0}).enter();
                  },
                  "abc   ",
                  {kNormalEnd, 0}},
        EntryCase{"ClickOutsideEndsWith27",
                  "abc   ",
                  [](HeadlessTerminal& term) { term.click(12, 40); },
                  "abc   ",
                  {kEditingKey, kEditMouseClick}},
        EntryCase{"ClickInsideMovesTheCursor",
                  "abcdef",
                  [](HeadlessTerminal& term) { term.click(5, 13).type("Z").enter(); },
                  "abcZef",
                  {kNormalEnd, 0}},
        EntryCase{"DragOutsideIsNoClick",
                  "abc   ",
                  [](HeadlessTerminal& term) {
                      // A press with the movement bit set and then a report with no button down;
                      // if either counted as a click, the entry would end before Enter with
                      // kEditMouseClick.
                      term.mouse(kMouseMoved | kButton1Down, 12, 40).mouse(0, 12, 40).enter();
                  },
                  "abc   ",
                  {kNormalEnd, 0}},
        EntryCase{
            "TwoButtonsOutsideIsNoClick",
            "abc   ",
            [](HeadlessTerminal& term) { term.mouse(kButton1Down | kButton2Down, 12, 40).enter(); },
            "abc   ",
            {kNormalEnd, 0}}),
    [](const ::testing::TestParamInfo<EntryCase>& param_info) { return param_info.param.name; });

TEST(FieldEntry, NumericFieldTakesDigitsOnly) {
    Services s;
    ScreenDescription screen{numeric_field(15, 71, 4, kBlackOnLightRed)};
    screen[0].value = "0001";
    // Only 1, 2 and 3 are taken. They cover the first three positions of 0001, and the old final 1
    // remains.
    s.terminal.type("1a2-3").enter();
    s.screen.accept(screen);
    EXPECT_EQ(screen[0].value, "1231");
}

// Typed letters that code page 437 holds stay in a name; a file name and a
// number take none of them.
TEST(FieldEntry, NamesKeepTheLettersOfTheCodePage) {
    // One byte per letter makes this 13 characters, exactly the width of the fields below; in
    // UTF-8 the three non-ASCII letters would take two bytes each.
    const std::string typed = cp437_from_utf8("Café 10K (ü)½");
    // The same typing goes into three kinds of field. Refused letters leave no gap: the ASCII-only
    // field closes up to ten characters and three blanks, and the numeric one keeps just 10.
    for (const auto& [kind, options, expected] :
         {std::tuple{ItemKind::AlphanumericField, EntryOptions{}, cp437_from_utf8("Café 10K (ü)½")},
          std::tuple{ItemKind::AlphanumericField, EntryOptions{.ascii_only = true},
                     std::string("Caf 10K ()   ")},
          std::tuple{ItemKind::NumericField, EntryOptions{}, std::string("10           ")}}) {
        // Built anew for each kind, so no input or screen contents carry over.
        Services s;
        ScreenDescription screen{kind == ItemKind::NumericField
                                     ? numeric_field(5, 10, 13, kBlackOnLightRed)
                                     : alphanumeric_field(5, 10, 13, kBlackOnLightRed)};
        screen[0].value = std::string(13, ' ');
        // The extra 0xFF must be refused everywhere. In the first field the text already fills all
        // 13 positions, so if it were accepted it would overwrite the final ½.
        s.terminal.type(typed + "\xFF").enter();
        s.screen.accept(screen, options);
        EXPECT_EQ(screen[0].value, expected);
        // Column 10 is cell 9, so cell 12 is position 3: é in the first field and a blank in the
        // other two. The cast is needed because é lies above 0x7F and a signed char would compare
        // as negative.
        EXPECT_EQ(s.screen.cells().at(4, 12).character, static_cast<std::uint8_t>(expected[3]));
    }
}

TEST(FieldEntry, EndWhenFullReportsAutomaticEnd) {
    Services s;
    ScreenDescription screen{alphanumeric_field(11, 38, 1, kDarkGreyOnGreen)};
    // No Enter is queued: the single letter fills the one-position field and has to end the entry
    // itself.
    s.terminal.type("y");
    const KeyRecord status = s.screen.accept(screen, EntryOptions{.end_when_full = true});
    EXPECT_EQ(status, (KeyRecord{kNormalEnd, 1}));
    EXPECT_EQ(screen[0].value, "y");
}

TEST(FieldEntry, TypedCharactersShowInTheFieldsAttribute) {
    Services s;
    ScreenDescription screen{alphanumeric_field(5, 10, 3, kBlackOnLightRed)};
    s.terminal.type("ok").enter();
    s.screen.accept(screen);
    EXPECT_EQ(s.screen.cells().at(4, 9).character, 'o');
    EXPECT_EQ(s.screen.cells().at(4, 10).character, 'k');
    EXPECT_EQ(s.screen.cells().at(4, 9).attribute, kBlackOnLightRed);
}

TEST(FieldEntry, ClickThatEndsTheEntryBecomesTheLastMouseEventPosition) {
    Services s;
    ScreenDescription screen{alphanumeric_field(5, 10, 3, kBlackOnLightRed)};
    // The move comes first so that a position left over from it, (1, 1) counted from 0, cannot
    // pass for the click's (13, 32).
    s.terminal.move(2, 2).click(14, 33);
    s.screen.accept(screen);
    EXPECT_EQ(s.screen.last_mouse_event_position().row, 13);
    EXPECT_EQ(s.screen.last_mouse_event_position().column, 32);
}

TEST(FieldEntry, InputFilterTakesSpacesWithTheirStamps) {
    Services s;
    ScreenDescription screen{alphanumeric_field(5, 10, 3, kBlackOnLightRed)};
    std::vector<std::int64_t> stamps;
    // Returning true consumes the event and false hands it on to the field.
    s.screen.set_input_filter([&](const InputEvent& e) {
        if (!is_space(e)) {
            return false;
        }
        stamps.push_back(e.stamp_us);
        return true;
    });
    // Read before the script is queued, so the expected stamp can be given relative to it: five
    // hundredths of a second are 50,000 microseconds.
    const std::int64_t start = s.clock.monotonic_us();
    s.terminal.advance_hundredths(5).space().type("a").enter();
    s.screen.accept(screen);
    // Stops the test when the count is wrong, since the next check indexes the first stamp.
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0], start + 50'000);
    // The a stands in the first position, so the space before it did not reach the field.
    EXPECT_EQ(screen[0].value, "a  ");
}

// The filter sees each event before the field: what it consumes never
// reaches the field, and without it the field takes a space like any letter.
// Keys read outside an entry do not pass through it.
TEST(FieldEntry, InputFilterDecidesWhatTheFieldSees) {
    for (const bool filtered : {true, false}) {
        SCOPED_TRACE(filtered ? "with a filter" : "without a filter");
        Services s;
        ScreenDescription screen{alphanumeric_field(5, 10, 4, kBlackOnLightRed)};
        std::vector<std::int64_t> taken;
        if (filtered) {
            s.screen.set_input_filter([&](const InputEvent& e) {
                if (!is_space(e)) {
                    return false;
                }
                taken.push_back(e.stamp_us);
                return true;
            });
        }
        const std::int64_t start = s.clock.monotonic_us();
        // The last space comes after Enter, so accept leaves it in the queue for the read_key call
        // at the end.
        s.terminal.type("a").advance_hundredths(3).space().type("b").enter().space();
        EXPECT_EQ(s.screen.accept(screen), (KeyRecord{kNormalEnd, 0}));
        EXPECT_EQ(screen[0].value, filtered ? "ab  " : "a b ");
        // Cell 10 is the second position: b moves up into it when the filter takes the space,
        // otherwise the space is there.
        EXPECT_EQ(s.screen.cells().at(4, 10).character, filtered ? 'b' : ' ');
        EXPECT_EQ(taken, filtered ? std::vector<std::int64_t>{start + 30'000}
                                  : std::vector<std::int64_t>{});
        // The filter is still set in the first pass, yet the space arrives here as a data key.
        EXPECT_EQ(s.screen.read_key(), (KeyRecord{kDataKey, ' '}));
    }
}

// A filter may take clicks as well: a click it consumes does not end the entry.
TEST(FieldEntry, InputFilterCanTakeClicks) {
    Services s;
    ScreenDescription screen{alphanumeric_field(5, 10, 3, kBlackOnLightRed)};
    int clicks = 0;
    // Takes both mouse events of the click, which lies outside the field and would otherwise end
    // the entry before x is typed.
    s.screen.set_input_filter([&](const InputEvent& e) {
        clicks += e.kind == InputKind::Mouse ? 1 : 0;
        return e.kind == InputKind::Mouse;
    });
    s.terminal.click(12, 40).type("x").enter();
    EXPECT_EQ(s.screen.accept(screen), (KeyRecord{kNormalEnd, 0}));
    EXPECT_EQ(screen[0].value, "x  ");
    EXPECT_EQ(clicks, 2);  // the press and the release
}

TEST(KeySettings, StartUpRequestsChangeWhatKeysDo) {
    // The last argument of apply counts keys from the given code. The first request switches off
    // 53 keys from 11 on, so 12 is off and 10 is untouched; the second switches 53 and 54 on
    // again, the later request winning.
    KeySettings settings;
    settings.apply(0, kFunctionKey, 11, 53);
    settings.apply(1, kFunctionKey, 53, 2);
    settings.apply(1, kEditingKey, 3, 1);
    EXPECT_FALSE(settings.function_key_enabled(12));
    EXPECT_TRUE(settings.function_key_enabled(53));
    EXPECT_TRUE(settings.function_key_enabled(10));
    EXPECT_EQ(settings.editing_key_mode(3), EditingKeyMode::EndsEntry);
    settings.apply(2, '7', 8, 1);  // kept, no effect
    // The same first argument, 0, that disables a function key makes an editing key ignored.
    settings.apply(0, kEditingKey, 27, 1);
    EXPECT_EQ(settings.editing_key_mode(27), EditingKeyMode::Ignored);
}

TEST(KeySettings, LeftEndsAtOnceWhenSetToEndEntries) {
    Services s;
    // Set through the services, the setting must reach the entry that accept runs. After ab the
    // cursor is at the third position, where Left would normally just move back.
    s.screen.set_key_setting(1, kEditingKey, kEditLeft, 1);
    ScreenDescription screen{alphanumeric_field(5, 10, 3, kBlackOnLightRed)};
    s.terminal.type("ab").key(KeyName::Left);
    EXPECT_EQ(s.screen.accept(screen), (KeyRecord{kEditingKey, kEditLeft}));
}

}  // namespace
}  // namespace talvorn::screen
