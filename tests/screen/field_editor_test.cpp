// SPDX-License-Identifier: GPL-3.0-or-later
// The field editor alone, fed events directly: no terminal, no screen.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/cp437.hpp"
#include "screen/field_editor.hpp"
#include "support/case_names.hpp"

namespace talvorn::screen {
namespace {

// The field's first cell, 0-based; every case's field has 6 positions there
// unless its initial value says otherwise.
constexpr int kLine = 4;
// Six positions cover columns 9 to 14, so the click cases use kColumn + 5 for the last cell and
// kColumn + 6 for the first one past it.
constexpr int kColumn = 9;

using Events = std::vector<InputEvent>;

// Makes one event per byte, so text already turned into code page 437 gives one event per letter.
// The cast keeps bytes above 0x7F, such as 0xFF, from turning negative where char is signed.
Events typed(const std::string& text) {
    Events events;
    for (const char c : text) {
        events.push_back(
            InputEvent::of_key(KeyInput{KeyName::Character, static_cast<std::uint8_t>(c), 0}));
    }
    return events;
}

// Repeats one key press as separate events; the character and function number stay 0 because the
// name alone identifies the key.
Events key(KeyName name, int times = 1) {
    return Events(static_cast<std::size_t>(times), InputEvent::of_key(KeyInput{name, 0, 0}));
}

Events function_key(std::uint8_t number) {
    return {InputEvent::of_key(KeyInput{KeyName::Function, 0, number})};
}

// The type is a mask of button and movement bits, and 0 means that no button is down. Line and
// column are 0-based, like kLine and kColumn.
Events mouse(std::uint16_t type, int line, int column) {
    return {InputEvent::of_mouse(MouseInput{type, line, column})};
}

// Only the press is sent, without a release: the press alone must move the cursor or end the
// entry.
Events click(int line, int column) {
    return mouse(kButton1Down, line, column);
}

// Joins scripts in reading order; taking the left side by value lets a chain of + grow one vector
// instead of changing a caller's.
Events operator+(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the tables below. The initial text also sets the field's width, so the expected value
// is written out with its trailing blanks. Members from kind onward have defaults, and a plain row
// stops at ended.
struct EditorCase {
    const char* name;
    std::string initial;
    Events events;
    std::string value;               // after the last event
    int cursor;                      // after the last event
    std::optional<KeyRecord> ended;  // on the last event, and on no event before it
    ItemKind kind = ItemKind::AlphanumericField;
    EntryOptions options{};
    // Left empty, the case runs with default key settings; the test checks for that first, since
    // calling an empty std::function throws.
    std::function<void(KeySettings&)> settings{};
};

class FieldEditorCases : public ::testing::TestWithParam<EditorCase> {};

// Feeds the events one at a time and keeps only the latest outcome, so after the loop ended
// belongs to the last event.
TEST_P(FieldEditorCases, FollowsTheEventsAndEndsOnTheRightOne) {
    const EditorCase& c = GetParam();
    KeySettings settings;
    if (c.settings) {
        c.settings(settings);
    }
    FieldEditor editor(c.kind, c.initial, kLine, kColumn, settings, c.options);
    std::optional<KeyRecord> ended;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
        // Checked before each feed, so an entry that ends early fails here instead of being
        // overwritten by a later result. With six Right keys in a six-position field, an end on
        // the fifth is caught at i = 5.
        ASSERT_FALSE(ended) << "the entry ended before event " << i;
        ended = editor.feed(c.events[i]).ended;
    }
    EXPECT_EQ(editor.value(), c.value);
    EXPECT_EQ(editor.cursor(), c.cursor);
    EXPECT_EQ(ended, c.ended);
}

// Enter and a filled field share the key class; only the code, 0 or 1, tells them apart.
const KeyRecord kEnter{kNormalEnd, 0};
const KeyRecord kFull{kNormalEnd, 1};

// A typed character replaces the one under the cursor, and the cursor stops at the last position:
// of ABCDEFGH, A to E fill positions 0 to 4, then F, G and H overwrite position 5 in turn, leaving
// ABCDEH. Refused characters neither change the text nor move the cursor, so 1a2-3 over 0001 gives
// 1231. With end_when_full the entry ends when the last position is typed, not when the cursor
// arrives there: five letters in six positions leave it open.
INSTANTIATE_TEST_SUITE_P(
    Typing, FieldEditorCases,
    ::testing::Values(
        EditorCase{"OvertypesAndMovesOn", "abc   ", typed("XY"), "XYc   ", 2, std::nullopt},
        EditorCase{"EnterEndsNormally", "abc   ", typed("XY") + key(KeyName::Enter), "XYc   ", 2,
                   kEnter},
        EditorCase{"PastTheEndOvertypesTheLastPosition", "      ", typed("ABCDEFGH"), "ABCDEH", 5,
                   std::nullopt},
        EditorCase{"EndWhenFullEndsOnTheLastPosition", "      ", typed("ABCDEF"), "ABCDEF", 5,
                   kFull, ItemKind::AlphanumericField, EntryOptions{.end_when_full = true}},
        EditorCase{"EndWhenFullEndsAOnePositionField", " ", typed("y"), "y", 0, kFull,
                   ItemKind::AlphanumericField, EntryOptions{.end_when_full = true}},
        EditorCase{"EndWhenFullWaitsForTheLastPosition", "      ", typed("ABCDE"), "ABCDE ", 5,
                   std::nullopt, ItemKind::AlphanumericField, EntryOptions{.end_when_full = true}},
        EditorCase{"ControlCharactersAreNotTyped", "abc   ", typed("\x03\x1b\x7f"), "abc   ", 0,
                   std::nullopt},
        EditorCase{"ASpaceIsTyped", "abc   ", typed(" "), " bc   ", 1, std::nullopt},
        EditorCase{"NumericFieldTakesDigitsOnly", "0001", typed("1a2-3 "), "1231", 3, std::nullopt,
                   ItemKind::NumericField},
        EditorCase{"NameTakesCodePageLetters", "      ", typed(cp437_from_utf8("é½Å")),
                   cp437_from_utf8("é½Å   "), 3, std::nullopt},
        EditorCase{"FileNameTakesAsciiOnly", "      ", typed(cp437_from_utf8("aé½b")), "ab    ", 2,
                   std::nullopt, ItemKind::AlphanumericField, EntryOptions{.ascii_only = true}},
        EditorCase{"NoBreakSpaceIsNeverTyped", "      ", typed("\xFF"), "      ", 0, std::nullopt},
        EditorCase{"NumericFieldTakesNoCodePageLetter", "0000", typed(cp437_from_utf8("é")), "0000",
                   0, std::nullopt, ItemKind::NumericField}),
    ::talvorn::testing::CaseName{});

// Both keys close the gap by moving the rest left and put a blank in the last position. Two Rights
// put the cursor on c; Backspace then takes out b, giving "acdef " with the cursor at 1. At the
// last position Delete has nothing to move and only blanks it.
INSTANTIATE_TEST_SUITE_P(
    Removing, FieldEditorCases,
    ::testing::Values(EditorCase{"BackspaceRemovesThePreviousCharacter", "abcdef",
                                 key(KeyName::Right, 2) + key(KeyName::Backspace), "acdef ", 1,
                                 std::nullopt},
                      EditorCase{"BackspaceAtTheStartDoesNothing", "abcdef",
                                 key(KeyName::Backspace), "abcdef", 0, std::nullopt},
                      EditorCase{"DeleteRemovesTheCharacterUnderTheCursor", "abcdef",
                                 key(KeyName::Delete), "bcdef ", 0, std::nullopt},
                      EditorCase{"DeleteAtTheLastPositionBlanksIt", "abcdef",
                                 key(KeyName::Right, 5) + key(KeyName::Delete), "abcde ", 5,
                                 std::nullopt}),
    ::talvorn::testing::CaseName{});

// By default Left and Right move inside the field and end the entry only when there is no position
// left to go to: five Rights reach position 5 and the sixth ends. A first argument of 1 to apply
// makes Left end the entry even at position 1, and 0 makes a key do nothing, so seven Rights
// neither move nor end. Function key 11 is ignored with no setting applied. Text typed before an
// ending key is kept, as the Q before Escape shows.
INSTANTIATE_TEST_SUITE_P(
    CursorAndEndingKeys, FieldEditorCases,
    ::testing::Values(
        EditorCase{"LeftInsideMoves", "abc   ", typed("X") + key(KeyName::Left) + typed("Y"),
                   "Ybc   ", 1, std::nullopt},
        EditorCase{"LeftAtTheLeftEdgeEnds", "abc   ", key(KeyName::Left), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditLeft}},
        EditorCase{"RightInsideMoves", "abc   ", key(KeyName::Right, 5), "abc   ", 5, std::nullopt},
        EditorCase{"RightAtTheRightEdgeEnds", "abc   ", key(KeyName::Right, 6), "abc   ", 5,
                   KeyRecord{kEditingKey, kEditRight}},
        EditorCase{"LeftSetToEndEntriesEndsInside", "abc   ",
                   key(KeyName::Right) + key(KeyName::Left), "abc   ", 1,
                   KeyRecord{kEditingKey, kEditLeft}, ItemKind::AlphanumericField, EntryOptions{},
                   [](KeySettings& s) { s.apply(1, kEditingKey, kEditLeft, 1); }},
        EditorCase{"IgnoredRightDoesNotMove", "abc   ", key(KeyName::Right, 7), "abc   ", 0,
                   std::nullopt, ItemKind::AlphanumericField, EntryOptions{},
                   [](KeySettings& s) { s.apply(0, kEditingKey, kEditRight, 1); }},
        EditorCase{"UpEnds", "abc   ", key(KeyName::Up), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditUp}},
        EditorCase{"DownEnds", "abc   ", key(KeyName::Down), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditDown}},
        EditorCase{"TabEnds", "abc   ", key(KeyName::Tab), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditTab}},
        EditorCase{"BackTabEnds", "abc   ", key(KeyName::BackTab), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditBackTab}},
        EditorCase{"HomeEnds", "abc   ", key(KeyName::Home), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditHome}},
        EditorCase{"EndEnds", "abc   ", key(KeyName::End), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditEnd}},
        EditorCase{"PageUpEnds", "abc   ", key(KeyName::PageUp), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditPageUp}},
        EditorCase{"PageDownEnds", "abc   ", key(KeyName::PageDown), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditPageDown}},
        EditorCase{"InsertEnds", "abc   ", key(KeyName::Insert), "abc   ", 0,
                   KeyRecord{kEditingKey, kEditInsert}},
        EditorCase{"EscapeIsFunctionKeyZero", "abc   ", typed("Q") + key(KeyName::Escape), "Qbc   ",
                   1, KeyRecord{kFunctionKey, kEscapeKey}},
        EditorCase{"F3IsFunctionKeyThree", "abc   ", function_key(3), "abc   ", 0,
                   KeyRecord{kFunctionKey, 3}},
        EditorCase{"DisabledFunctionKeyIsIgnored", "abc   ", function_key(11), "abc   ", 0,
                   std::nullopt},
        EditorCase{"DisabledEscapeIsIgnored", "abc   ", key(KeyName::Escape), "abc   ", 0,
                   std::nullopt, ItemKind::AlphanumericField, EntryOptions{},
                   [](KeySettings& s) { s.apply(0, kFunctionKey, kEscapeKey, 1); }}),
    ::talvorn::testing::CaseName{});

// A press inside moves the cursor to that cell: kColumn + 3 is position 3, so Z replaces d and the
// cursor goes on to 4. Outside, a press of a single button ends the entry and leaves the cursor
// where it was. A press with the movement bit set, two buttons together or no button at all is not
// a click.
INSTANTIATE_TEST_SUITE_P(
    Clicks, FieldEditorCases,
    ::testing::Values(
        EditorCase{"InsideMovesTheCursor", "abcdef", click(kLine, kColumn + 3) + typed("Z"),
                   "abcZef", 4, std::nullopt},
        EditorCase{"OnTheLastCellMovesThere", "abcdef", click(kLine, kColumn + 5), "abcdef", 5,
                   std::nullopt},
        EditorCase{"JustRightOfTheFieldEnds", "abcdef", click(kLine, kColumn + 6), "abcdef", 0,
                   KeyRecord{kEditingKey, kEditMouseClick}},
        EditorCase{"JustLeftOfTheFieldEnds", "abcdef", click(kLine, kColumn - 1), "abcdef", 0,
                   KeyRecord{kEditingKey, kEditMouseClick}},
        EditorCase{"TheLineBelowEnds", "abcdef", click(kLine + 1, kColumn), "abcdef", 0,
                   KeyRecord{kEditingKey, kEditMouseClick}},
        EditorCase{"OtherButtonsClickToo", "abcdef", mouse(kButton3Down, 12, 40), "abcdef", 0,
                   KeyRecord{kEditingKey, kEditMouseClick}},
        EditorCase{"DragOutsideIsNoClick", "abcdef",
                   mouse(kMouseMoved | kButton1Down, 12, 40) + mouse(0, 12, 40), "abcdef", 0,
                   std::nullopt},
        EditorCase{"TwoButtonsOutsideIsNoClick", "abcdef",
                   mouse(kButton1Down | kButton2Down, 12, 40), "abcdef", 0, std::nullopt},
        EditorCase{"IgnoredClickOutsideDoesNothing", "abcdef", click(12, 40), "abcdef", 0,
                   std::nullopt, ItemKind::AlphanumericField, EntryOptions{},
                   [](KeySettings& s) { s.apply(0, kEditingKey, kEditMouseClick, 1); }}),
    ::talvorn::testing::CaseName{});

// The loop draws the field only when an event changed it; the step that
// fills an end-when-full field both changes it and ends the entry.
TEST(FieldEditor, EachStepSaysWhetherToDrawAndWhetherTheEntryEnded) {
    KeySettings settings;
    // Two positions are enough here: one Right reaches the last one, where the next typed letter
    // fills the field.
    FieldEditor editor(ItemKind::AlphanumericField, "ab", kLine, kColumn, settings,
                       EntryOptions{.end_when_full = true});
    EXPECT_EQ(editor.feed(typed("\x01")[0]), (EditStep{false, std::nullopt}));
    // Moving the cursor asks for a redraw although the text is unchanged.
    EXPECT_EQ(editor.feed(key(KeyName::Right)[0]), (EditStep{true, std::nullopt}));
    EXPECT_EQ(editor.feed(mouse(0, kLine, kColumn)[0]), (EditStep{false, std::nullopt}));
    // The z lands on the last position, so one step reports both the change and the automatic end;
    // the a that Right passed over stays.
    EXPECT_EQ(editor.feed(typed("z")[0]), (EditStep{true, kFull}));
    EXPECT_EQ(editor.value(), "az");

    FieldEditor other(ItemKind::AlphanumericField, "ab", kLine, kColumn, settings, {});
    // Enter ends the entry without changing anything, so the two parts of a step are independent.
    EXPECT_EQ(other.feed(key(KeyName::Enter)[0]), (EditStep{false, kEnter}));
    EXPECT_EQ(other.feed(InputEvent{InputKind::Resize, {}, {}, 0}),
              (EditStep{false, std::nullopt}));
}

}  // namespace
}  // namespace talvorn::screen
