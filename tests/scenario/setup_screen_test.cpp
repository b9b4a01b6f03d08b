// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/headless_terminal.hpp"
#include "support/case_names.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/screens/setup_screen_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;
using screen::HeadlessTerminal;
using screen::KeyName;

// Plays an operator at the set-up screen: reading its layout, editing the two names and the two
// bibs, choosing a location, and leaving by OK, QUIT or Escape. A script of clicks and keys is
// queued on a headless terminal, run() plays it, and then() callbacks read the screen between the
// steps. Whether a field is being edited is told from its colour alone, through is_open and
// is_closed. run() gives a value when the program ended and none when the script ran out first, so
// a test that stops inside a field or a message expects no value. What the fields stored is read
// from the program's settings after run().
constexpr screen::Attribute kBox = 0x07;
// Shared by an open field, the chosen location and the two buttons. It tells an open field only
// because a closed one has kBox.
constexpr screen::Attribute kRed = 0xC0;
constexpr screen::Attribute kScreenGrey = 0x70;  // blank on the cleared background 7

// The four fields: line, first column, length.
struct FieldPlace {
    // Lines and columns count from 1 here, as in click() and text_at(). The terminal's cursor
    // counts from 0, hence the - 1 in the cursor checks.
    int line;
    int column;
    // The width on the screen, not the length stored: the name fields show 20 columns but keep 15
    // characters.
    int length;
};
// The last column is column + length - 1: 27 + 20 - 1 = 46 for the names and 71 + 4 - 1 = 74 for
// the bibs. The click cases below use these edges.
constexpr FieldPlace kRaceName{15, 27, 20};
constexpr FieldPlace kFileSaveName{16, 27, 20};
constexpr FieldPlace kStartingBib{15, 71, 4};
constexpr FieldPlace kEndingBib{16, 71, 4};

// Looks at colours only, never at characters, and gives up at the first cell that differs. One
// wrong cell is enough for false.
bool all_in(const CellBuffer& cells, int line, int column, int length, screen::Attribute a) {
    for (int i = 0; i < length; ++i) {
        if (attribute_at(cells, line, column + i) != a) {
            return false;
        }
    }
    return true;
}

// Not the opposite of is_closed: a field drawn partly in each colour is neither open nor closed,
// so tests assert the one they expect instead of negating the other.
bool is_open(const CellBuffer& cells, FieldPlace f) {
    return all_in(cells, f.line, f.column, f.length, kRed);
}

bool is_closed(const CellBuffer& cells, FieldPlace f) {
    return all_in(cells, f.line, f.column, f.length, kBox);
}

// Trailing blanks are kept, so the expected text must be padded to the full field length, 20 for a
// name and 4 for a bib.
std::string field_text(const CellBuffer& cells, FieldPlace f) {
    return text_at(cells, f.line, f.column, f.length);
}

// Both lines are compared over their full 50 columns, so an empty line2 demands a blank second
// line, not just any text. A line must not be longer than 50 characters: 50 - size() is unsigned
// and would wrap to a huge count.
bool shows_message(const CellBuffer& cells, const std::string& line1, const std::string& line2) {
    return text_at(cells, 9, 15, 50) == line1 + std::string(50 - line1.size(), ' ') &&
           text_at(cells, 10, 15, 50) == line2 + std::string(50 - line2.size(), ' ') &&
           text_at(cells, 14, 37, 6) == "RETURN";
}

// One row of the clock's frame stands for the whole timing screen; the set-up screen has its
// introduction text on that line.
bool shows_timing_screen(const CellBuffer& cells) {
    return text_at(cells, 3, 65, 12) == "│   Clock  │";
}

bool shows_setup_screen(const CellBuffer& cells) {
    return text_at(cells, 19, 50, 8) == " * OK * ";
}

// Every line of the set-up screen with the first settings.
const std::vector<std::pair<int, std::string>>& first_screen_lines() {
    static const std::vector<std::pair<int, std::string>> lines = {
        {2, "   ┌────────────────────────────────────────────────────────────────────────┐   "},
        {3, "   │  This program will function as a timer for your race. On the following │   "},
        {4, "   │  screen:                                                               │   "},
        {5, "   │                                                                        │   "},
        {6, "   │    1.  Start The Clock                                                 │   "},
        {7, "   │    2.  Press SPACE to record a time when a runner crosses              │   "},
        {8, "   │    3.  Click on a Bib number to record the runner's number             │   "},
        {9, "   │        (Or Unk1, Unk2, etc when a unknown group of runners cross)      │   "},
        {10, "   │    4.  Click on a runner or time in Results to remove an error         │   "},
        {11, "   │                                                                        │   "},
        {12, "   │                                                                        │   "},
        {13, "   │                                                                        │   "},
        {14, "   │                                                                  ####  │   "},
        {15, "   │ Race Name(Optional): XC Race                Starting Bib Number: 0001  │   "},
        {16, "   │      File Save Name: TALVORN.TXT              Ending Bib Number: 0333  │   "},
        {17, "   │       File Location: Current Directory Diskette                        │   "},
        {18, "   │                                                                        │   "},
        {19, "   │                 * QUIT *                     * OK *                    │   "},
        {20, "   └────────────────────────────────────────────────────────────────────────┘   "},
    };
    return lines;
}

screen::Attribute expected_first_attribute(int line, int column) {
    if (line < 2 || line > 20 || column < 4 || column > 77) {
        return kScreenGrey;
    }
    // The red of a button takes in one blank on each side of its text: "* QUIT *" stands in
    // columns 22 to 29, but 21 to 30 are red. The clickable region has the same edges.
    if (line == 19 && ((column >= 21 && column <= 30) || (column >= 50 && column <= 57))) {
        return kRed;
    }
    if (line == 17 && column >= 27 && column <= 43) {
        return kRed;  // the chosen location: the current directory
    }
    return kBox;
}

TEST(SetupScreen, LayoutTextAndColours) {
    HeadlessSession session;
    // Set at the end of the callback and checked after run(). Without it a callback that was never
    // reached would let the test pass with nothing compared.
    bool checked = false;
    session.terminal.then([&](const CellBuffer& cells) {
        // 26 entries, so that the screen line, counted from 1, is the index; entry 0 is not used.
        std::vector<std::string> expected(26, std::string(80, ' '));
        for (const auto& [line, text] : first_screen_lines()) {
            expected[static_cast<std::size_t>(line)] = text;
        }
        for (int line = 1; line <= 25; ++line) {
            SCOPED_TRACE(line);
            EXPECT_EQ(text_at(cells, line, 1, 80), expected[static_cast<std::size_t>(line)]);
            for (int column = 1; column <= 80; ++column) {
                // An assertion here leaves the callback at the first wrong cell instead of
                // reporting up to 2000 of them. The flag below then stays false.
                ASSERT_EQ(attribute_at(cells, line, column), expected_first_attribute(line, column))
                    << "column " << column;
            }
        }
        checked = true;
    });
    // With no field open, Escape ends the program, which is what gives run() its value.
    session.terminal.escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_TRUE(checked);
    EXPECT_EQ(session.terminal.title(), "Talvorn");
}

// Works on the screen table directly, without a session, because the marks can be seen only
// between the two halves of the drawing. The first half puts '^' marks where fields and choices
// belong; the second must cover them.
TEST(SetupScreen, MarksAreDrawnFirstAndCoveredByTheFieldsAndTheChoice) {
    platform::ManualClock clock;
    HeadlessTerminal terminal{clock};
    screen::ScreenServices services{terminal, clock};
    const timer::SetupTable table = timer::setup_screen_table();
    const screen::ScreenDescription items = table.items();
    const std::size_t static_count = timer::setup_static_item_count(table);
    // Draws from item 0 up to the first field, so the marks lie bare for the checks that follow.
    services.display_range(items, 0, static_count);
    const CellBuffer& cells = services.cells();
    EXPECT_EQ(text_at(cells, 15, 27, 20), std::string(20, '^'));
    EXPECT_EQ(text_at(cells, 16, 27, 1), "^");
    EXPECT_EQ(text_at(cells, 16, 46, 1), "^");
    EXPECT_EQ(text_at(cells, 17, 27, 1), "^");
    // The items after the static part are the four fields, then the choices.
    for (std::size_t i = 0; i < static_count; ++i) {
        // If a field slipped into the static part, static_count would no longer be the index of
        // the first field, and the two display_range calls would split the table in the wrong
        // place.
        EXPECT_FALSE(items[i].is_field()) << i;
    }
    using timer::SetupTarget;
    const SetupTarget fields[] = {SetupTarget::RaceName, SetupTarget::FileSaveName,
                                  SetupTarget::StartingBib, SetupTarget::EndingBib};
    // Position in the table matters, not just presence: the fields follow the static part
    // directly, in this order.
    for (std::size_t k = 0; k < std::size(fields); ++k) {
        EXPECT_EQ(table.index_of(fields[k]), static_count + k);
        EXPECT_TRUE(table.row(fields[k]).item.is_field());
    }
    EXPECT_EQ(table.index_of(SetupTarget::CurrentDirectory), static_count + 4);
    EXPECT_EQ(table.index_of(SetupTarget::Diskette), static_count + 5);
    // Four fields and two choices, and nothing after them. The second drawing below therefore
    // covers the rest of the table.
    ASSERT_EQ(items.size(), static_count + 6);
    EXPECT_EQ(table.row(SetupTarget::CurrentDirectory).item.value, "Current Directory");
    EXPECT_EQ(table.row(SetupTarget::Diskette).item.value, "Diskette");
    services.display_range(items, static_count, items.size() - static_count);
    // A '^' left on one of these lines would mean a mark wider than the field or choice drawn over
    // it, or in another place.
    for (const int line : {15, 16, 17}) {
        EXPECT_EQ(text_at(cells, line, 1, 80).find('^'), std::string::npos) << line;
    }
}

struct RegionCase {
    // Becomes the end of the test's name, so it must be unique in its list and hold only letters,
    // digits and underscores.
    const char* name;
    int line;
    int column;
    int button;
    FieldPlace field;
};

class ClickOnAField : public ::testing::TestWithParam<RegionCase> {};

TEST_P(ClickOnAField, OpensItInTheEditingLookWithItsValue) {
    const RegionCase& c = GetParam();
    HeadlessSession session;
    std::string before;
    bool checked = false;
    // The text is taken before the click and compared after it: opening a field changes its colour
    // and shows the cursor but leaves the value alone.
    session.terminal.then([&](const CellBuffer& cells) { before = field_text(cells, c.field); })
        .click(c.line, c.column, c.button)
        .then([&](const CellBuffer& cells) {
            EXPECT_TRUE(is_open(cells, c.field));
            EXPECT_EQ(field_text(cells, c.field), before);
            EXPECT_TRUE(session.terminal.cursor().visible);
            // The cursor goes to the first column wherever the click fell. A click on column 46 of
            // the race name still puts it at column 26 counted from 0, which is column 27 on the
            // screen.
            EXPECT_EQ(session.terminal.cursor().line, c.field.line - 1);
            EXPECT_EQ(session.terminal.cursor().column, c.field.column - 1);
            checked = true;
        });
    EXPECT_FALSE(session.run().has_value());  // still in the field when the script ends
    EXPECT_TRUE(checked);
}

// The cases mix the first and last columns of the fields with mouse buttons 1, 2 and 3, since a
// field opens for any of the three.
INSTANTIATE_TEST_SUITE_P(
    Regions, ClickOnAField,
    ::testing::Values(RegionCase{"RaceNameFirstColumn", 15, 27, 1, kRaceName},
                      RegionCase{"RaceNameLastColumn", 15, 46, 2, kRaceName},
                      RegionCase{"FileSaveName", 16, 27, 3, kFileSaveName},
                      RegionCase{"FileSaveNameLastColumn", 16, 46, 1, kFileSaveName},
                      RegionCase{"StartingBib", 15, 71, 1, kStartingBib},
                      RegionCase{"StartingBibLastColumn", 15, 74, 2, kStartingBib},
                      RegionCase{"EndingBib", 16, 71, 3, kEndingBib},
                      RegionCase{"EndingBibLastColumn", 16, 74, 1, kEndingBib}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(SetupScreen, ClicksOutsideEveryRegionChangeNothing) {
    HeadlessSession session;
    CellBuffer before;
    // Keeps a copy of the whole screen, so the comparison after the clicks catches a change of
    // colour or text anywhere.
    session.terminal.then([&](const CellBuffer& cells) { before = cells; });
    // Beside each region, the "####" mark, the labels, the gap between the
    // choices, the frame, outside the box.
    for (const auto& [line, column] : std::vector<std::pair<int, int>>{{15, 26},
                                                                       {15, 47},
                                                                       {15, 70},
                                                                       {15, 75},
                                                                       {16, 26},
                                                                       {16, 75},
                                                                       {14, 71},
                                                                       {17, 26},
                                                                       {17, 44},
                                                                       {17, 53},
                                                                       {19, 20},
                                                                       {19, 31},
                                                                       {19, 49},
                                                                       {19, 58},
                                                                       {18, 50},
                                                                       {20, 50},
                                                                       {1, 1},
                                                                       {25, 80}}) {
        // The places hug the regions: 26 and 47 lie on either side of the race name in 27 to 46,
        // and 44 is the single column between the two choices. A region one column too wide would
        // show up here.
        session.terminal.click(line, column);
    }
    session.terminal.then([&](const CellBuffer& cells) { EXPECT_EQ(cells, before); });
    session.terminal.escape();
    EXPECT_TRUE(session.run().has_value());
    // Needed besides the comparison: a click that hit QUIT would end the program early, and the
    // callback with the comparison would never run.
    EXPECT_TRUE(session.terminal.script_done());
}

TEST(SetupScreen, LocationChoiceShowsTheChosenOneInRed) {
    HeadlessSession session;
    session.terminal.click(17, 52)
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(all_in(cells, 17, 45, 8, kRed));
            EXPECT_TRUE(all_in(cells, 17, 27, 17, kBox));
            // Only the colours tell which location is chosen; the text on the line is the same
            // before and after.
            EXPECT_EQ(text_at(cells, 17, 27, 26), "Current Directory Diskette");
        })
        .click(17, 27, 3)
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(all_in(cells, 17, 27, 17, kRed));
            EXPECT_TRUE(all_in(cells, 17, 45, 8, kBox));
        })
        .click(17, 45, 2)
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    // The last click went back to Diskette, so the value checked here is not the one the program
    // starts with.
    EXPECT_EQ(session.program().state().settings.file_location, timer::FileLocation::Diskette);
}

TEST(SetupScreen, OkStartsTheTimingScreenWithANewRace) {
    HeadlessSession session;
    bool checked = false;
    // Column 57 is the last one of the OK button. The first settings, 0001 to 0333, pass the range
    // check, so the race starts without a message.
    session.terminal.click(19, 57).then([&](const CellBuffer& cells) {
        EXPECT_TRUE(shows_timing_screen(cells));
        checked = true;
    });
    session.terminal.escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_TRUE(checked);
}

struct EndCase {
    const char* name;
    // Queues the steps of the case on the terminal. The last of them must end the program, or
    // run() gives no value and the test stops there.
    std::function<void(HeadlessTerminal&)> script;
};

class EndsAtOnce : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndsAtOnce, WithStatusZeroAndABlackScreen) {
    HeadlessSession session;
    GetParam().script(session.terminal);
    const auto status = session.run();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_TRUE(session.terminal.stopped());
    // This loop counts from 0 because it reads the cells directly; text_at and attribute_at count
    // from 1.
    for (int line = 0; line < screen::kScreenLines; ++line) {
        for (int column = 0; column < screen::kScreenColumns; ++column) {
            ASSERT_EQ(session.terminal.screen().at(line, column), (screen::Cell{' ', 0x00}));
        }
    }
}

// The last case shows that keys the screen drops do not get in the way of an Escape that follows
// them.
INSTANTIATE_TEST_SUITE_P(
    Ways, EndsAtOnce,
    ::testing::Values(
        EndCase{"Escape", [](HeadlessTerminal& term) { term.escape(); }},
        EndCase{"QuitFirstColumn", [](HeadlessTerminal& term) { term.click(19, 21); }},
        EndCase{"QuitLastColumnRightButton", [](HeadlessTerminal& term) { term.click(19, 30, 2); }},
        EndCase{"EscapeAfterDroppedKeys",
                [](HeadlessTerminal& term) {
                    term.enter()
                        .key(KeyName::Tab)
                        .key(KeyName::Down)
                        .key(KeyName::Left)
                        .type("x")
                        .function_key(1)
                        .escape();
                }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(SetupScreen, KeysOtherThanEscapeAreDroppedAndOpenNoField) {
    HeadlessSession session;
    CellBuffer before;
    session.terminal.then([&](const CellBuffer& cells) { before = cells; })
        .enter()
        .key(KeyName::Tab)
        .key(KeyName::Up)
        .key(KeyName::Down)
        .type("abc 12")
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(cells, before);
            // An open field shows the cursor, so a hidden one confirms that Tab, Enter and the
            // arrows moved into no field.
            EXPECT_FALSE(session.terminal.cursor().visible);
        });
    // No value: none of these keys ended the program, and the script ran out while it was still
    // waiting.
    EXPECT_FALSE(session.run().has_value());
}

// The message has a wait of its own, before the set-up screen is reached. A request to terminate
// must be heard there as well and end with status 0, as it would from the screen itself.
TEST(SetupScreen, ATerminationWhileNoMouseFoundWaitsEndsCleanly) {
    HeadlessSession session;
    session.terminal.set_mouse_available(false);
    screen::InputEvent terminate{};
    terminate.kind = screen::InputKind::Terminate;
    session.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(shows_message(cells, "NO MOUSE FOUND", ""));
        })
        .together({terminate});
    const auto status = session.run();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(session.terminal.stopped());
    // A buffer cleared with attribute 0 is the whole expected screen, so a remainder of the
    // message box would make the comparison fail.
    CellBuffer black;
    black.clear(0);
    EXPECT_EQ(session.terminal.screen(), black);  // cleared to black
}

// Enter takes the message away, but the mouse stays unavailable: the click on the race name opens
// nothing, and the click on QUIT does not end the program.
TEST(SetupScreen, WithoutAMouseTheMessageComesFirstAndOnlyEscapeWorks) {
    HeadlessSession session;
    session.terminal.set_mouse_available(false);
    session.terminal
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(shows_message(cells, "NO MOUSE FOUND", ""));
        })
        .enter()
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(shows_setup_screen(cells));
            EXPECT_EQ(text_at(cells, 9, 13, 14), "(Or Unk1, Unk2");
        })
        .click(15, 30)
        .click(19, 21)
        .then([](const CellBuffer& cells) { EXPECT_TRUE(is_closed(cells, kRaceName)); })
        .escape();
    const auto status = session.run();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    // Had the click on QUIT worked, the program would have ended with steps still in the script,
    // and with the same status 0.
    EXPECT_TRUE(session.terminal.script_done());
}

// --- names ---

TEST(SetupNames, TwentyTypedCharactersKeepTheFirst15) {
    HeadlessSession session;
    session.terminal.click(15, 27)
        .type("ABCDEFGHIJKLMNOPQRST")
        .then([](const CellBuffer& cells) {
            // While the field is open all 20 columns take characters; nothing is cut yet.
            EXPECT_EQ(field_text(cells, kRaceName), "ABCDEFGHIJKLMNOPQRST");
        })
        .enter()
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(is_closed(cells, kRaceName));
            // The cut comes on leaving: A to O are the first 15 characters, and the last five
            // columns are blanked to show what was really kept.
            EXPECT_EQ(field_text(cells, kRaceName), "ABCDEFGHIJKLMNO     ");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_EQ(session.program().state().settings.race_name, "ABCDEFGHIJKLMNO");
}

// "Café Über": the letters of code page 437 stay once the field is left.
TEST(SetupNames, ARaceNameKeepsItsCodePageLetters) {
    HeadlessSession session;
    session.terminal.click(15, 27)
        .type(
            "Caf\x82 \x9a"
            "ber")
        .enter()
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(field_text(cells, kRaceName), "Café Über           ");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().settings.race_name,
              "Caf\x82 \x9a"
              "ber      ");
}

TEST(SetupNames, AFileSaveNameTakesOnlyPrintableCharacters) {
    HeadlessSession session;
    // The field starts as "TALVORN.TXT". "RES" and ".TXT" overwrite its first seven characters,
    // giving "RES.TXT.TXT", and four deletes remove the old ending. The two characters in between,
    // 0x07 and 0xB3, must be dropped without taking a column, or the result would be shifted.
    session.terminal.click(16, 30)
        .type("RES")
        .key(screen::KeyInput{KeyName::Character, 0x07, 0})
        .key(screen::KeyInput{KeyName::Character, 0xB3, 0})
        .type(".TXT")
        .key(KeyName::Delete)
        .key(KeyName::Delete)
        .key(KeyName::Delete)
        .key(KeyName::Delete)
        .enter()
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    // The setting is padded with blanks to 15 characters, so a comparison has to include them.
    EXPECT_EQ(session.program().state().settings.file_save_name, "RES.TXT        ");
}

struct BlankCase {
    const char* name;
    FieldPlace field;
};

class BlankName : public ::testing::TestWithParam<BlankCase> {};

// A name may not be left blank by Enter or by a click. Once it holds text again, Enter closes the
// field as usual.
TEST_P(BlankName, ErasedAndEnterReopensTheField) {
    const FieldPlace f = GetParam().field;
    HeadlessSession session;
    session.terminal.click(f.line, f.column);
    // One delete for each column empties the field whatever it held, because deleting pulls the
    // rest of the text to the left.
    for (int i = 0; i < f.length; ++i) {
        session.terminal.key(KeyName::Delete);
    }
    session.terminal.enter()
        .then([&](const CellBuffer& cells) {
            EXPECT_TRUE(is_open(cells, f));
            EXPECT_EQ(field_text(cells, f), std::string(20, ' '));
            // The reopened field starts again at its first column, so "Spring" typed later lands
            // at the beginning.
            EXPECT_EQ(session.terminal.cursor().column, f.column - 1);
        })
        // A click elsewhere does not leave a blank name either, nor act.
        .click(19, 21)
        .then([&](const CellBuffer& cells) { EXPECT_TRUE(is_open(cells, f)); })
        .type("Spring")
        .enter()
        .then([&](const CellBuffer& cells) { EXPECT_TRUE(is_closed(cells, f)); })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    const timer::RaceSettings& settings = session.program().state().settings;
    EXPECT_EQ(f.line == 15 ? settings.race_name : settings.file_save_name, "Spring         ");
}

INSTANTIATE_TEST_SUITE_P(Fields, BlankName,
                         ::testing::Values(BlankCase{"RaceName", kRaceName},
                                           BlankCase{"FileSaveName", kFileSaveName}),
                         [](const auto& c) { return std::string(c.param.name); });

// --- how a field input ends ---

struct LeaveCase {
    const char* name;
    std::function<void(HeadlessTerminal&)> keys;
    // True when the keys of the case close the field, false when the operator stays in it.
    bool left;
};

class LeavingAField : public ::testing::TestWithParam<LeaveCase> {};

// The cases run on the race name, which holds "XC Race" at first, so the rule against blank names
// does not interfere with the keys under test.
TEST_P(LeavingAField, OnlyFieldDoneStatusesLeaveIt) {
    const LeaveCase& c = GetParam();
    HeadlessSession session;
    session.terminal.click(15, 27);
    c.keys(session.terminal);
    bool checked = false;
    session.terminal.then([&](const CellBuffer& cells) {
        if (c.left) {
            EXPECT_TRUE(is_closed(cells, kRaceName));
            EXPECT_FALSE(session.terminal.cursor().visible);
        } else {
            EXPECT_TRUE(is_open(cells, kRaceName));
            EXPECT_TRUE(session.terminal.cursor().visible);
        }
        checked = true;
    });
    // Expected for the Escape case too: inside a field Escape does not end the program.
    EXPECT_FALSE(session.run().has_value());
    EXPECT_TRUE(checked);
}

// The cursor starts on the first of 20 columns. 19 steps reach the last column and stay inside;
// the 20th steps out and leaves the field.
void rights(HeadlessTerminal& t, int count) {
    for (int i = 0; i < count; ++i) {
        t.key(KeyName::Right);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LeavingAField,
    ::testing::Values(
        LeaveCase{"Enter", [](HeadlessTerminal& term) { term.enter(); }, true},
        LeaveCase{"Tab", [](HeadlessTerminal& term) { term.key(KeyName::Tab); }, true},
        LeaveCase{"BackTab", [](HeadlessTerminal& term) { term.key(KeyName::BackTab); }, true},
        LeaveCase{"Down", [](HeadlessTerminal& term) { term.key(KeyName::Down); }, true},
        LeaveCase{"Home", [](HeadlessTerminal& term) { term.key(KeyName::Home); }, true},
        LeaveCase{"End", [](HeadlessTerminal& term) { term.key(KeyName::End); }, true},
        LeaveCase{"Insert", [](HeadlessTerminal& term) { term.key(KeyName::Insert); }, true},
        LeaveCase{"RightOutOfTheField", [](HeadlessTerminal& term) { rights(term, 20); }, true},
        LeaveCase{"RightInsideTheField", [](HeadlessTerminal& term) { rights(term, 19); }, false},
        LeaveCase{"LeftOutOfTheField", [](HeadlessTerminal& term) { term.key(KeyName::Left); },
                  false},
        LeaveCase{"Up", [](HeadlessTerminal& term) { term.key(KeyName::Up); }, false},
        LeaveCase{"PageUp", [](HeadlessTerminal& term) { term.key(KeyName::PageUp); }, false},
        LeaveCase{"PageDown", [](HeadlessTerminal& term) { term.key(KeyName::PageDown); }, false},
        LeaveCase{"Escape", [](HeadlessTerminal& term) { term.escape(); }, false},
        LeaveCase{"F1", [](HeadlessTerminal& term) { term.function_key(1); }, false},
        LeaveCase{"ClickInsideTheField", [](HeadlessTerminal& term) { term.click(15, 40); }, false},
        LeaveCase{"ClickOutside", [](HeadlessTerminal& term) { term.click(22, 40); }, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(SetupNames, EscapeInsideTheFieldKeepsTheOperatorThereAndTheProgramRunning) {
    HeadlessSession session;
    session.terminal.click(15, 27)
        .type("Fall")
        .escape()
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(is_open(cells, kRaceName));
            // Typing overwrites: "Fall" replaces the first four characters of "XC Race" and "ace"
            // remains. Escape did not undo the typing.
            EXPECT_EQ(field_text(cells, kRaceName), "Fallace             ");
        })
        .enter()
        .then([](const CellBuffer& cells) { EXPECT_TRUE(is_closed(cells, kRaceName)); })
        .escape();
    const auto status = session.run();
    // The first Escape was used up inside the field. Only the second one, with the field closed,
    // ended the program.
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(session.program().state().settings.race_name, "Fallace        ");
}

// --- the click that ends a field input acts at once ---

TEST(SetupFollowOn, LeavingANameByClickingDisketteChoosesIt) {
    HeadlessSession session;
    session.terminal.click(15, 27)
        .type("Hill")
        .click(17, 48)
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(is_closed(cells, kRaceName));
            // One click does both things: it closes the name and chooses Diskette. A second click
            // is not needed.
            EXPECT_TRUE(all_in(cells, 17, 45, 8, kRed));
            EXPECT_TRUE(all_in(cells, 17, 27, 17, kBox));
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_EQ(session.program().state().settings.file_location, timer::FileLocation::Diskette);
    // The name is stored before the click acts: "Hill" over "XC Race" gives "Hillace", padded to
    // 15 characters.
    EXPECT_EQ(session.program().state().settings.race_name, "Hillace        ");
}

TEST(SetupFollowOn, LeavingANameByClickingOkStartsTheRace) {
    HeadlessSession session;
    bool checked = false;
    session.terminal.click(16, 27).type("A.TXT").click(19, 53).then([&](const CellBuffer& cells) {
        EXPECT_TRUE(shows_timing_screen(cells));
        checked = true;
    });
    session.terminal.escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_TRUE(checked);
    // "A.TXT" overwrote only the first five characters of "TALVORN.TXT", so "RN.TXT" is still
    // behind it.
    EXPECT_EQ(session.program().state().settings.file_save_name, "A.TXTRN.TXT    ");
}

TEST(SetupFollowOn, ClickingAnotherFieldOpensItAtOnce) {
    HeadlessSession session;
    // The click that leaves one field opens the next, so a single field is open at a time. The
    // second hop goes from a name to a bib, which also passes the checks on the file save name.
    session.terminal.click(15, 27)
        .click(16, 30)
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(is_closed(cells, kRaceName));
            EXPECT_TRUE(is_open(cells, kFileSaveName));
        })
        .click(16, 74)
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(is_closed(cells, kFileSaveName));
            EXPECT_TRUE(is_open(cells, kEndingBib));
        });
    EXPECT_FALSE(session.run().has_value());
}

TEST(SetupFollowOn, LeavingANameByClickingQuitEndsTheProgram) {
    HeadlessSession session;
    // The name is not blank, so the click may leave it, and QUIT acts at once. Compare the blank
    // name above, where the same button does nothing.
    session.terminal.click(15, 27).type("X").click(19, 25);
    const auto status = session.run();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(session.terminal.stopped());
}

// --- bibs and the range checks ---

TEST(SetupBibs, EnterInTheStartingBibMovesIntoTheEndingBibWhereTheRangeIsChecked) {
    HeadlessSession session;
    session.terminal.click(15, 72)
        .type("0500")
        .enter()
        .then([&](const CellBuffer& cells) {
            EXPECT_TRUE(is_closed(cells, kStartingBib));
            // 0500 is already above the ending bib 0333, yet no message comes here. Enter only
            // moves on, since the operator may be about to raise the ending bib.
            EXPECT_EQ(field_text(cells, kStartingBib), "0500");
            EXPECT_TRUE(is_open(cells, kEndingBib));
            EXPECT_EQ(session.terminal.cursor().line, 15);
            EXPECT_EQ(session.terminal.cursor().column, 70);
        })
        .enter()
        .then([](const CellBuffer& cells) {
            // Leaving the ending bib is what checks the range: 0333 is not more than 0500.
            EXPECT_TRUE(shows_message(cells, "END MUST BE MORE THAN START NUMBER", ""));
        })
        .enter()
        .then([](const CellBuffer& cells) {
            EXPECT_FALSE(shows_message(cells, "END MUST BE MORE THAN START NUMBER", ""));
            // After the message the operator is put back into the ending bib, the field where the
            // range can be corrected.
            EXPECT_TRUE(is_open(cells, kEndingBib));
        })
        .type("1500")
        .enter()
        .then([](const CellBuffer& cells) {
            // 1500 - 500 = 1000 is one above the limit of 999.
            EXPECT_TRUE(shows_message(cells, "START -END RANGE TOO HIGH!",
                                      "999 IS MAXIMUM RANGE START - END"));
        })
        .click(14, 40)  // a click on RETURN acknowledges it too
        .then([](const CellBuffer& cells) { EXPECT_TRUE(is_open(cells, kEndingBib)); })
        .type("1499")
        .enter()
        .then([](const CellBuffer& cells) {
            // 1499 - 500 = 999 is just allowed, so the field closes and no message comes.
            EXPECT_TRUE(is_closed(cells, kEndingBib));
            EXPECT_EQ(field_text(cells, kEndingBib), "1499");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_EQ(session.program().state().settings.starting_bib, "0500");
    EXPECT_EQ(session.program().state().settings.ending_bib, "1499");
}

struct RangeCase {
    // The bibs are typed in full, four digits, so they replace the old digits completely and can
    // be compared with the settings as they stand.
    const char* start;
    const char* end;
    const char* line1;  // empty when the range is fine
    const char* line2;
};

// GoogleTest finds this function through the type's namespace and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.start << " to " << c.end;
}

class SetupRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SetupRange, IsCheckedWhenTheEndingBibIsLeft) {
    const RangeCase& c = GetParam();
    HeadlessSession session;
    bool checked = false;
    session.terminal.click(15, 71).type(c.start).enter().type(c.end).enter().then(
        [&](const CellBuffer& cells) {
            // Made a string first so that the characters are compared; two char pointers would
            // compare their addresses.
            if (std::string(c.line1).empty()) {
                EXPECT_TRUE(is_closed(cells, kEndingBib));
                EXPECT_TRUE(shows_setup_screen(cells));
                // shows_setup_screen reads only the OK button, so the missing RETURN is what
                // proves that no message is up.
                EXPECT_NE(text_at(cells, 14, 37, 6), "RETURN");
            } else {
                EXPECT_TRUE(shows_message(cells, c.line1, c.line2));
            }
            checked = true;
        });
    // With a good range the set-up screen is waiting and Escape ends it. With a bad one the script
    // stops at the message, so run() gives no value.
    if (std::string(c.line1).empty()) {
        session.terminal.escape();
        ASSERT_TRUE(session.run().has_value());
        EXPECT_TRUE(session.terminal.script_done());
    } else {
        EXPECT_FALSE(session.run().has_value());
    }
    EXPECT_TRUE(checked);
    // Holds for refused ranges as well: the bibs are stored before the check, and 0100 to 1100
    // stays in the settings while the message is shown.
    EXPECT_EQ(session.program().state().settings.starting_bib, c.start);
    EXPECT_EQ(session.program().state().settings.ending_bib, c.end);
}

// The limit is on the difference, not on the number of bibs: 0100 to 1099 differs by 999 and
// passes, 0100 to 1100 differs by 1000 and fails. An equal start and end fails too. The other
// ranges differ by exactly 999, including those at both ends of the four digits.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SetupRange,
    ::testing::Values(RangeCase{"0100", "1099", "", ""},
                      RangeCase{"0100", "1100", "START -END RANGE TOO HIGH!",
                                "999 IS MAXIMUM RANGE START - END"},
                      RangeCase{"0333", "0333", "END MUST BE MORE THAN START NUMBER", ""},
                      RangeCase{"0001", "1000", "", ""}, RangeCase{"0000", "0999", "", ""},
                      RangeCase{"9000", "9999", "", ""}),
    ::talvorn::testing::CaseName{});

TEST(SetupBibs, DeletedDigitsAreStoredRightAlignedAndZeroFilled) {
    HeadlessSession session;
    // "12" over "0001" gives "1201", and two deletes at the third column leave "12" with two
    // blanks.
    session.terminal.click(15, 71)
        .type("12")
        .key(KeyName::Delete)
        .key(KeyName::Delete)
        .then([](const CellBuffer& cells) { EXPECT_EQ(field_text(cells, kStartingBib), "12  "); })
        .enter()
        .then([](const CellBuffer& cells) {
            // On leaving, the digits move to the right and zeros fill the front: "12" becomes
            // "0012", not "1200".
            EXPECT_EQ(field_text(cells, kStartingBib), "0012");
            EXPECT_TRUE(is_open(cells, kEndingBib));
        })
        .enter()
        .click(15, 71)
        .key(KeyName::Delete)
        .key(KeyName::Delete)
        .key(KeyName::Delete)
        .key(KeyName::Delete)
        .click(22, 5)
        .then([](const CellBuffer& cells) {
            // Four deletes leave no digits at all. That is no error for a bib, unlike a blank
            // name: it is stored as "0000".
            EXPECT_EQ(field_text(cells, kStartingBib), "0000");
            // Leaving by a click does not move into the ending bib; only the Enter earlier did
            // that.
            EXPECT_TRUE(is_closed(cells, kEndingBib));
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_EQ(session.program().state().settings.starting_bib, "0000");
}

TEST(SetupBibs, AClickOutOfTheStartingBibSkipsTheChecksButOkRunsThemAgain) {
    HeadlessSession session;
    bool started = false;
    // Leaving the starting bib by clicking the race name opens that field
    // instead of the ending bib.
    session.terminal.click(15, 71)
        .type("0400")
        .click(15, 30)
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(is_closed(cells, kStartingBib));
            EXPECT_TRUE(is_closed(cells, kEndingBib));
            EXPECT_TRUE(is_open(cells, kRaceName));
            // The new starting bib is stored although the range 0400 to 0333 has not been checked
            // yet.
            EXPECT_EQ(field_text(cells, kStartingBib), "0400");
        })
        .enter()
        .click(19, 50)
        .then([](const CellBuffer& cells) {
            // OK checks the range itself, so the check that the click skipped cannot be avoided:
            // 0333 is below 0400 and the race does not start.
            EXPECT_TRUE(shows_message(cells, "END MUST BE MORE THAN START NUMBER", ""));
        })
        .enter()
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(shows_setup_screen(cells));
            // The failed check on OK ends in the ending bib, just as one on leaving that field
            // does.
            EXPECT_TRUE(is_open(cells, kEndingBib));
        })
        // The reopened field keeps its own checks.
        .type("0300")
        .enter()
        .then([](const CellBuffer& cells) {
            // 0300 is still below 0400. The field opened by the failed OK checks its range on
            // Enter like one opened by a click.
            EXPECT_TRUE(shows_message(cells, "END MUST BE MORE THAN START NUMBER", ""));
        })
        .enter()
        .type("0800")
        .enter()
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(shows_setup_screen(cells));
            EXPECT_TRUE(is_closed(cells, kEndingBib));
        })
        .click(19, 50)
        .then([&](const CellBuffer& cells) {
            // 0400 to 0800 passes, and now the same click on OK starts the race.
            EXPECT_TRUE(shows_timing_screen(cells));
            started = true;
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_TRUE(started);
    EXPECT_EQ(session.program().state().settings.ending_bib, "0800");
}

TEST(SetupBibs, LeavingTheStartingBibByClickingOkChecksTheRangeAtOnce) {
    HeadlessSession session;
    // The click leaves the starting bib and then acts as OK, whose check fails at once: the ending
    // bib is still 0333, below 9000.
    session.terminal.click(15, 71)
        .type("9000")
        .click(19, 55)
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(shows_message(cells, "END MUST BE MORE THAN START NUMBER", ""));
        })
        .enter()
        .then([](const CellBuffer& cells) { EXPECT_TRUE(is_open(cells, kEndingBib)); })
        // Leaving the ending bib with a click on OK once the range is fine starts the race.
        .type("9500")
        .click(19, 55)
        .then([](const CellBuffer& cells) { EXPECT_TRUE(shows_timing_screen(cells)); })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
}

TEST(SetupBibs, AFailedRangeDropsTheClickThatLeftTheField) {
    HeadlessSession session;
    // The starting bib is 0001, so typing 0001 makes both ends equal, which is refused.
    session.terminal.click(16, 71)
        .type("0001")
        .click(19, 21)  // QUIT, but the range 0001 to 0001 sends the operator back
        .then([](const CellBuffer& cells) {
            EXPECT_TRUE(shows_message(cells, "END MUST BE MORE THAN START NUMBER", ""));
        })
        .enter()
        .then([](const CellBuffer& cells) { EXPECT_TRUE(is_open(cells, kEndingBib)); });
    // No value: the click on QUIT was dropped with the failed check and did not act after the
    // message was answered either.
    EXPECT_FALSE(session.run().has_value());
}

TEST(SetupScreen, AfterRestartItShowsTheLastSettings) {
    HeadlessSession session;
    bool checked = false;
    // The blanks typed after "FINAL.TXT" overwrite the rest of the old name; without them
    // "TALVORN.TXT" would leave "FINAL.TXTXT". Enter in the starting bib moves into the ending
    // bib, so 0700 needs no click of its own.
    session.terminal.click(15, 27)
        .type("Regional Final")
        .enter()
        .click(16, 27)
        .type("FINAL.TXT      ")
        .enter()
        .click(15, 71)
        .type("0200")
        .enter()
        .type("0700")
        .enter()
        .click(17, 45);
    // Starts the race from the set-up screen with the edited settings. The click at 24, 71 then
    // restarts and leads back to that screen.
    begin_race(session.terminal)
        .click(24, 71)
        // Answers "NO" should the restart ask about saving; on the set-up
        // screen this place is no region.
        .click(14, 44)
        .then([&](const CellBuffer& cells) {
            EXPECT_TRUE(shows_setup_screen(cells));
            // The fields are filled from the kept settings, not from the first ones, and the 15
            // stored characters are shown padded to the 20 columns.
            EXPECT_EQ(field_text(cells, kRaceName), "Regional Final      ");
            EXPECT_EQ(field_text(cells, kFileSaveName), "FINAL.TXT           ");
            EXPECT_EQ(field_text(cells, kStartingBib), "0200");
            EXPECT_EQ(field_text(cells, kEndingBib), "0700");
            EXPECT_TRUE(all_in(cells, 17, 45, 8, kRed));
            EXPECT_TRUE(all_in(cells, 17, 27, 17, kBox));
            checked = true;
        })
        .click(19, 21);
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(checked);
}

// --- file save names the program cannot use ---

struct RefusedNameCase {
    const char* name;
    // Typed into an emptied field. The longest one here, "../outside/x.t", has 14 characters and
    // so fits the 15 that are kept.
    const char* typed;
    const char* line1;
    const char* line2;
};

class RefusedFileSaveName : public ::testing::TestWithParam<RefusedNameCase> {};

// Leaving the field with the name shows the message and opens the field again;
// it cannot be left until the name is one the program can save under.
TEST_P(RefusedFileSaveName, IsToldAndTheFieldOpensAgain) {
    const RefusedNameCase& c = GetParam();
    HeadlessSession session;
    session.terminal.click(kFileSaveName.line, kFileSaveName.column);
    // Empties the field first: typing overwrites, so a short name would otherwise keep the end of
    // "TALVORN.TXT" and no longer be the name under test.
    for (int i = 0; i < kFileSaveName.length; ++i) {
        session.terminal.key(KeyName::Delete);
    }
    // The callbacks only note what they saw. The three steps are judged after run(), once the
    // script is known to have reached its end.
    bool told = false;
    bool reopened = false;
    bool left = false;
    session.terminal.type(c.typed)
        .click(19, 50)  // leaving it by clicking OK does not start the race
        .then([&](const CellBuffer& cells) { told = shows_message(cells, c.line1, c.line2); })
        .enter()
        .then([&](const CellBuffer& cells) { reopened = is_open(cells, kFileSaveName); });
    // The field is emptied again before a usable name is typed, so that no end of the refused one
    // stays behind it.
    for (int i = 0; i < kFileSaveName.length; ++i) {
        session.terminal.key(KeyName::Delete);
    }
    session.terminal.type("RACE.TXT")
        .enter()
        .then([&](const CellBuffer& cells) {
            left = is_closed(cells, kFileSaveName) && text_at(cells, 2, 4, 1) == "\u250c";
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_TRUE(session.terminal.script_done());
    EXPECT_TRUE(told);
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(left);
    // The refused name has left no trace; the setting holds the second name, padded to 15
    // characters.
    EXPECT_EQ(session.program().state().settings.file_save_name, "RACE.TXT       ");
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedFileSaveName,
    ::testing::Values(RefusedNameCase{"ControlFile", "tvctl.dat", "FILE NAME IS RESERVED",
                                      "CHOOSE ANOTHER FILE SAVE NAME"},
                      RefusedNameCase{"WorkingCopy", "TEMPTV.TXT", "FILE NAME IS RESERVED",
                                      "CHOOSE ANOTHER FILE SAVE NAME"},
                      RefusedNameCase{"Spool", "Qel145n.Dat", "FILE NAME IS RESERVED",
                                      "CHOOSE ANOTHER FILE SAVE NAME"},
                      RefusedNameCase{"JunkFile", "JUNK.TXT", "FILE NAME IS RESERVED",
                                      "CHOOSE ANOTHER FILE SAVE NAME"},
                      RefusedNameCase{"ParentFolder", "../outside/x.t",
                                      "NO FOLDERS IN THE FILE SAVE NAME",
                                      "THE FILE GOES IN THE CURRENT DIRECTORY"},
                      RefusedNameCase{"AbsolutePath", "/tmp/A", "NO FOLDERS IN THE FILE SAVE NAME",
                                      "THE FILE GOES IN THE CURRENT DIRECTORY"},
                      RefusedNameCase{"ThisFolder", ".", "NO FOLDERS IN THE FILE SAVE NAME",
                                      "THE FILE GOES IN THE CURRENT DIRECTORY"},
                      RefusedNameCase{"ParentFolderAlone", "..", "NO FOLDERS IN THE FILE SAVE NAME",
                                      "THE FILE GOES IN THE CURRENT DIRECTORY"},
                      RefusedNameCase{"DotsAndBlanks", ". . .", "NO FOLDERS IN THE FILE SAVE NAME",
                                      "THE FILE GOES IN THE CURRENT DIRECTORY"},
                      RefusedNameCase{"TheReportsName", "gereport.txt",
                                      "RESULTS AND REPORT NEED NAMES OF THEIR OWN",
                                      "CHOOSE ANOTHER FILE SAVE NAME"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace talvorn::testing
