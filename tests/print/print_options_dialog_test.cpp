// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "print/print_options_dialog.hpp"
#include "print_fixture.hpp"
#include "screen/attribute.hpp"
#include "support/region_walk.hpp"

namespace talvorn::print {
namespace {

using screen::CellBuffer;
using screen::kBlackOnLightRed;
using screen::kDarkGreyOnGreen;
using screen::kGreyOnBlack;
using testing::At;
using testing::PrintFixture;

const std::vector<std::string> kFirstShown = {
    "┌─────────────── Print Page Options ──────────────┐",
    "│                                                 │",
    "│ Number of Copies: 01                            │",
    "│                                                 │",
    "│       Save as text file on disk:   YES  NO      │",
    "│                       Filename: GEREPORT.TXT    │",
    "│                                                 │",
    "│                       ┌────────┐  ┌─────────┐   │",
    "│ Choose Page Format:   │Portrait│  │Landscape│   │",
    "│                       │(Normal)│  │         │   │",
    "│                       │        │  └─────────┘   │",
    "│                       │        │                │",
    "│                       └────────┘                │",
    "│        Select Alternate Printer:   YES  NO      │",
    "│                                                 │",
    "│         * CANCEL *            * GO *            │",
    "│                                                 │",
    "└─────────────────────────────────────────────────┘",
};

// Cells (1-based line, first and last column) in black on light red as first shown; every
// other cell of the box is dark grey on green.
struct Span {
    int line;
    int first;
    int last;
};
// These are the choices in force at opening (one copy, NO, Portrait, NO), the 16-cell file name
// field and the two buttons. A button's span takes in one space on either side of its text, so "*
// GO *" in columns 47 to 52 is red from 46 to 53.
const std::vector<Span> kRedAtFirst = {
    {7, 35, 36}, {9, 57, 58}, {10, 49, 64}, {13, 40, 47}, {18, 57, 58}, {20, 24, 35}, {20, 46, 53},
};

std::string text(const CellBuffer& cells, int line, int column, int length) {
    return PrintFixture::text_of(cells, line, column, length);
}

// Takes 1-based positions like the rest of the tests and converts them to the buffer's 0-based
// indexes.
screen::Attribute attribute(const CellBuffer& cells, int line, int column) {
    return cells.at(line - 1, column - 1).attribute;
}

bool in(const std::vector<Span>& spans, int line, int column) {
    for (const Span& s : spans) {
        // Both ends of a span are included, so {7, 35, 36} covers two cells.
        if (s.line == line && column >= s.first && column <= s.last) {
            return true;
        }
    }
    return false;
}

// Runs the dialog alone with a script; gives the outcome.
DialogOutcome run_dialog(PrintFixture& f, PrintOptions& options) {
    // The dialog writes its choices into the caller's options, so a test reads them after this
    // returns.
    return PrintOptionsDialog(f.screen, options).run();
}

TEST(PrintOptionsDialog, IsLaidOutExactlyAsFirstShown) {
    PrintFixture f;
    const CellBuffer before = f.screen.cells();
    // This check runs when the dialog reaches it in the script. The click on GO is queued after
    // it, so the box is still on screen at that moment.
    f.terminal.then([&](const CellBuffer& cells) {
        for (int line = 5; line <= 22; ++line) {
            EXPECT_EQ(text(cells, line, 15, 51), kFirstShown[static_cast<std::size_t>(line - 5)])
                << "line " << line;
            for (int column = 15; column <= 65; ++column) {
                const screen::Attribute expected =
                    in(kRedAtFirst, line, column) ? kBlackOnLightRed : kDarkGreyOnGreen;
                EXPECT_EQ(attribute(cells, line, column), expected)
                    << "line " << line << " column " << column;
            }
            // Column 66 is saved but not drawn on.
            EXPECT_EQ(cells.at(line - 1, 65), before.at(line - 1, 65)) << "line " << line;
        }
        // The rows directly above and below the box must still show the fixture's characters.
        EXPECT_EQ(text(cells, 4, 15, 52), text(before, 4, 15, 52));
        EXPECT_EQ(text(cells, 23, 15, 52), text(before, 23, 15, 52));
        // The dialog waits at line 11, column 38 with only the cursor showing.
        EXPECT_TRUE(f.terminal.cursor().visible);
        EXPECT_EQ(f.terminal.cursor().line, 10);
        EXPECT_EQ(f.terminal.cursor().column, 37);
    });
    f.click(testing::kGo);
    PrintOptions options;
    EXPECT_EQ(run_dialog(f, options), DialogOutcome::Go);
}

struct HitCase {
    const char* name;
    std::vector<At> clicks;
    // What the cells show afterwards, still inside the dialog.
    std::function<void(const CellBuffer&)> check;
    // The options once the dialog has closed with GO.
    std::function<void(const PrintOptions&)> options;
};

void PrintTo(const HitCase& c, std::ostream* out) {
    *out << c.name;
}

class DialogHit : public ::testing::TestWithParam<HitCase> {};

// The clicks run first, then the check on the open dialog, and last a click on GO, which this body
// adds so that a case lists only its own clicks. A case therefore tests both the display and the
// options that come out.
TEST_P(DialogHit, ChangesTheChoiceAndItsDisplay) {
    PrintFixture f;
    for (const At& at : GetParam().clicks) {
        f.click(at);
    }
    f.terminal.then(GetParam().check);
    f.click(testing::kGo);
    PrintOptions options;
    EXPECT_EQ(run_dialog(f, options), DialogOutcome::Go);
    GetParam().options(options);
    EXPECT_FALSE(options.cancelled);
}

// Targets are tried at their edges as well as inside: Portrait at its last column 47, Landscape at
// its last column 60 and the copies value on both of its digits. The clicks that must do nothing
// sit directly beside the targets, such as columns 55 and 56 between YES and NO, or 45 and 54 on
// either side of GO.
INSTANTIATE_TEST_SUITE_P(
    Targets, DialogHit,
    ::testing::Values(
        HitCase{"Landscape",
                {testing::kLandscape},
                [](const CellBuffer& cells) {
                    // Both ends of each label are looked at, so a highlight that moved only partly
                    // would be noticed. Portrait covers columns 40 to 47 and Landscape 52 to 60.
                    EXPECT_EQ(attribute(cells, 13, 40), kDarkGreyOnGreen);
                    EXPECT_EQ(attribute(cells, 13, 47), kDarkGreyOnGreen);
                    EXPECT_EQ(attribute(cells, 13, 52), kBlackOnLightRed);
                    EXPECT_EQ(attribute(cells, 13, 60), kBlackOnLightRed);
                },
                [](const PrintOptions& o) { EXPECT_EQ(o.page_format, PageFormat::Landscape); }},
        HitCase{"Landscape then Portrait",
                {testing::kLandscape, At{13, 47}},
                [](const CellBuffer& cells) {
                    EXPECT_EQ(attribute(cells, 13, 40), kBlackOnLightRed);
                    EXPECT_EQ(attribute(cells, 13, 52), kDarkGreyOnGreen);
                },
                [](const PrintOptions& o) { EXPECT_EQ(o.page_format, PageFormat::Portrait); }},
        HitCase{
            "Landscape at its last column",
            {At{13, 60}},
            [](const CellBuffer& cells) { EXPECT_EQ(attribute(cells, 13, 52), kBlackOnLightRed); },
            [](const PrintOptions& o) { EXPECT_EQ(o.page_format, PageFormat::Landscape); }},
        HitCase{"Alternate printer YES",
                {testing::kAlternateYes},
                [](const CellBuffer& cells) {
                    EXPECT_EQ(text(cells, 18, 51, 9), " YES  NO ");
                    EXPECT_EQ(attribute(cells, 18, 52), kBlackOnLightRed);
                    EXPECT_EQ(attribute(cells, 18, 54), kBlackOnLightRed);
                    EXPECT_EQ(attribute(cells, 18, 57), kDarkGreyOnGreen);
                    // The text read above starts one cell before YES. That cell stays green, which
                    // shows that the highlight covers just the letters.
                    EXPECT_EQ(attribute(cells, 18, 51), kDarkGreyOnGreen);
                },
                [](const PrintOptions& o) { EXPECT_TRUE(o.alternate_printer); }},
        HitCase{"Alternate printer YES then NO",
                {testing::kAlternateYes, testing::kAlternateNo},
                [](const CellBuffer& cells) {
                    EXPECT_EQ(attribute(cells, 18, 52), kDarkGreyOnGreen);
                    EXPECT_EQ(attribute(cells, 18, 57), kBlackOnLightRed);
                    EXPECT_EQ(attribute(cells, 18, 58), kBlackOnLightRed);
                },
                [](const PrintOptions& o) { EXPECT_FALSE(o.alternate_printer); }},
        HitCase{"Save as text NO blanks the file name",
                {testing::kSaveAsTextNo},
                [](const CellBuffer& cells) {
                    EXPECT_EQ(text(cells, 10, 49, 16), std::string(16, ' '));
                    // A blanked field keeps its red background; its characters change and its
                    // colour does not.
                    EXPECT_EQ(attribute(cells, 10, 49), kBlackOnLightRed);
                    EXPECT_EQ(attribute(cells, 9, 57), kBlackOnLightRed);
                },
                [](const PrintOptions& o) {
                    EXPECT_FALSE(o.save_as_text);
                    // NO was already chosen when the dialog opened, so the blanked name is what
                    // distinguishes a click on NO from no click at all.
                    EXPECT_EQ(o.text_file_name, std::string(16, ' '));
                }},
        HitCase{"Copies three times",
                {testing::kCopiesValue, At{7, 36}, testing::kCopiesValue},
                [](const CellBuffer& cells) {
                    // Three clicks from 01 give 04, and the second of them lands on column 36, the
                    // right-hand digit.
                    EXPECT_EQ(text(cells, 7, 35, 2), "04");
                    EXPECT_EQ(attribute(cells, 7, 35), kBlackOnLightRed);
                },
                [](const PrintOptions& o) { EXPECT_EQ(o.copies, 4); }},
        HitCase{"Clicks beside the targets do nothing",
                {At{7, 34}, At{7, 37}, At{9, 51}, At{9, 55}, At{9, 56}, At{13, 48}, At{13, 61},
                 At{20, 23}, At{20, 36}, At{20, 45}, At{20, 54}, At{1, 1}, At{11, 38}},
                [](const CellBuffer& cells) {
                    // The whole box is compared, so a click that changed the text of any target
                    // would be seen here as well as in the options.
                    for (int line = 5; line <= 22; ++line) {
                        EXPECT_EQ(text(cells, line, 15, 51),
                                  kFirstShown[static_cast<std::size_t>(line - 5)]);
                    }
                },
                [](const PrintOptions& o) {
                    EXPECT_EQ(o.copies, 1);
                    EXPECT_FALSE(o.save_as_text);
                    EXPECT_EQ(o.page_format, PageFormat::Portrait);
                    EXPECT_FALSE(o.alternate_printer);
                    // An untouched name is the default of 12 characters padded with spaces to the
                    // field's 16.
                    EXPECT_EQ(o.text_file_name, "GEREPORT.TXT    ");
                }}),
    testing::case_name<HitCase>);

TEST(PrintOptionsDialog, CopiesCycleFromOneToTenAndBackToOne) {
    PrintFixture f;
    std::vector<std::string> shown;
    // Each click is followed by its own snapshot, so the list records every step. The ninth click
    // shows 10 and the tenth wraps to 01.
    for (int n = 0; n < 10; ++n) {
        f.click(testing::kCopiesValue);
        f.terminal.then([&](const CellBuffer& cells) { shown.push_back(text(cells, 7, 35, 2)); });
    }
    f.click(testing::kGo);
    PrintOptions options;
    run_dialog(f, options);
    // The order matters as well as the values: the copies must never show 00 or 11 on the way
    // round.
    EXPECT_EQ(shown, (std::vector<std::string>{"02", "03", "04", "05", "06", "07", "08", "09", "10",
                                               "01"}));
    EXPECT_EQ(options.copies, 1);
}

TEST(PrintOptionsDialog, GoAndCancelPutTheScreenBackExactly) {
    for (const At at : {testing::kGo, testing::kCancel}) {
        PrintFixture f;
        const CellBuffer before = f.screen.cells();
        // Several choices are changed and the name entry is opened before leaving, so that
        // restoring is tested after the dialog has redrawn parts of itself.
        f.click(testing::kLandscape).click(testing::kAlternateYes).click(testing::kCopiesValue);
        f.save_as_text();
        f.click(at);
        PrintOptions options;
        const DialogOutcome outcome = run_dialog(f, options);
        EXPECT_EQ(outcome,
                  at.column == testing::kGo.column ? DialogOutcome::Go : DialogOutcome::Cancel);
        // Both the return value and the flag report a cancel, and they have to agree.
        EXPECT_EQ(options.cancelled, outcome == DialogOutcome::Cancel);
        EXPECT_EQ(f.screen.cells(), before);
        EXPECT_EQ(f.screen.cells().at(4, 65), before.at(4, 65));
    }
}

TEST(PrintOptionsDialog, EscapeCancelsAndPutsTheScreenBack) {
    PrintFixture f;
    const CellBuffer before = f.screen.cells();
    f.click(testing::kLandscape).click(testing::kCopiesValue);
    f.terminal.escape();
    PrintOptions options;
    // Escape has its own outcome, distinct from a click on CANCEL, though both leave the options
    // marked as cancelled.
    EXPECT_EQ(run_dialog(f, options), DialogOutcome::Escape);
    EXPECT_TRUE(options.cancelled);
    EXPECT_EQ(f.screen.cells(), before);
}

TEST(PrintOptionsDialog, WithoutAMouseEscapeIsTheWayOut) {
    PrintFixture f(/*mouse=*/false);
    const CellBuffer before = f.screen.cells();
    // Clicks never reach a dialog without a mouse; keys other than Escape do nothing.
    f.click(testing::kGo);
    // If the letter, Enter or Down closed the dialog, the outcome would not be Escape and input
    // would be left in the script.
    f.terminal.type("g").enter().key(screen::KeyName::Down).escape();
    PrintOptions options;
    EXPECT_EQ(run_dialog(f, options), DialogOutcome::Escape);
    EXPECT_TRUE(options.cancelled);
    EXPECT_EQ(f.screen.cells(), before);
    EXPECT_TRUE(f.terminal.script_done());
}

TEST(PrintOptionsDialog, ATypedCharacterLeavesNoMark) {
    PrintFixture f;
    f.terminal.type("x").then(
        [](const CellBuffer& cells) { EXPECT_EQ(text(cells, 11, 15, 51), kFirstShown[6]); });
    f.click(testing::kGo);
    PrintOptions options;
    EXPECT_EQ(run_dialog(f, options), DialogOutcome::Go);
}

TEST(PrintOptionsDialog, SaveAsTextYesOffersTheNameForEditing) {
    PrintFixture f;
    f.click(testing::kSaveAsTextYes)
        .terminal
        .then([](const CellBuffer& cells) {
            EXPECT_EQ(attribute(cells, 9, 52), kBlackOnLightRed);
            EXPECT_EQ(attribute(cells, 9, 57), kDarkGreyOnGreen);
            EXPECT_EQ(text(cells, 10, 49, 16), "GEREPORT.TXT    ");
            // During the entry all 16 cells, columns 49 to 64, turn grey on black. They go back to
            // red once Enter has ended it.
            EXPECT_EQ(attribute(cells, 10, 49), kGreyOnBlack);
            EXPECT_EQ(attribute(cells, 10, 64), kGreyOnBlack);
        })
        .key(screen::KeyName::Delete)
        .key(screen::KeyName::Delete)
        .type("X")
        .enter()
        .then([](const CellBuffer& cells) {
            // The two deletions take "GE" off the front and leave "REPORT.TXT". The typed X then
            // replaces the R instead of pushing it along, which gives "XEPORT.TXT" and six spaces.
            EXPECT_EQ(text(cells, 10, 49, 16), "XEPORT.TXT      ");
            EXPECT_EQ(attribute(cells, 10, 49), kBlackOnLightRed);
            EXPECT_EQ(attribute(cells, 9, 52), kBlackOnLightRed);
        });
    f.click(testing::kGo);
    PrintOptions options;
    run_dialog(f, options);
    EXPECT_TRUE(options.save_as_text);
    EXPECT_EQ(options.text_file_name, "XEPORT.TXT      ");
}

// The entry function gets the terminal right after the click on YES and must itself end the name
// entry, or the clicks that follow would not reach the dialog.
struct NameEntryCase {
    const char* name;
    std::function<void(screen::HeadlessTerminal&)> entry;
};

class NameEntryThatFallsBack : public ::testing::TestWithParam<NameEntryCase> {};

// A name entry that gives no usable name must undo the choice of YES, while the dialog stays open
// and can still be closed with GO.
TEST_P(NameEntryThatFallsBack, GoesBackToThePrinter) {
    PrintFixture f;
    f.click(testing::kSaveAsTextYes);
    GetParam().entry(f.terminal);
    f.terminal.then([](const CellBuffer& cells) {
        // The field ends up blank in both cases. Escape brings back neither the default name nor
        // the typed "NEW".
        EXPECT_EQ(text(cells, 10, 49, 16), std::string(16, ' '));
        EXPECT_EQ(attribute(cells, 10, 49), kBlackOnLightRed);
        // YES loses its highlight and NO regains it, in step with save_as_text being false at the
        // end.
        EXPECT_EQ(attribute(cells, 9, 52), kDarkGreyOnGreen);
        EXPECT_EQ(attribute(cells, 9, 57), kBlackOnLightRed);
    });
    f.click(testing::kGo);
    PrintOptions options;
    EXPECT_EQ(run_dialog(f, options), DialogOutcome::Go);
    EXPECT_FALSE(options.save_as_text);
    EXPECT_EQ(options.text_file_name, std::string(16, ' '));
}

INSTANTIATE_TEST_SUITE_P(Entries, NameEntryThatFallsBack,
                         ::testing::Values(NameEntryCase{"Escape",
                                                         [](screen::HeadlessTerminal& term) {
                                                             term.type("NEW").escape();
                                                         }},
                                           NameEntryCase{"Blank",
                                                         [](screen::HeadlessTerminal& term) {
                                                             // Sixteen deletions match the field's full width,
                                                             // more than the 12 characters of the default name
                                                             // need.
                                                             for (int n = 0; n < 16; ++n) {
                                                                 term.key(screen::KeyName::Delete);
                                                             }
                                                             term.enter();
                                                         }}),
                         testing::case_name<NameEntryCase>);

TEST(PrintOptionsDialog, NoThenYesOffersAnEmptyName) {
    PrintFixture f;
    f.click(testing::kSaveAsTextNo)
        .click(testing::kSaveAsTextYes)
        .terminal
        .then([](const CellBuffer& cells) {
            // Choosing NO has blanked the name for good, so a later YES starts from 16 spaces and
            // not from the default.
            EXPECT_EQ(text(cells, 10, 49, 16), std::string(16, ' '));
            EXPECT_EQ(attribute(cells, 10, 49), kGreyOnBlack);
        })
        .type("RACE.TXT")
        .enter();
    f.click(testing::kGo);
    PrintOptions options;
    run_dialog(f, options);
    EXPECT_TRUE(options.save_as_text);
    // The eight typed characters are padded to 16, the same form as a name that was never edited.
    EXPECT_EQ(options.text_file_name, "RACE.TXT        ");
}

// Every row the table draws lies inside the box: columns 15 to 65, lines 5 to 22.
TEST(PrintOptionsDialog, EveryRowIsDrawnInsideTheBox) {
    const DialogTable table = dialog_table(PrintOptions{});
    // The table keeps its rows in three groups, so each walk over it has to visit all three.
    for (const DialogRows* rows : {&table.screen, &table.save_as_text, &table.alternate_printer}) {
        for (const DialogRows::Row& row : rows->rows()) {
            // Uses the cells that an item occupies and not its click region, so rows that can't be
            // clicked are checked too.
            const screen::Region cells = screen::cells_of(row.item);
            EXPECT_GE(cells.first_column, 15) << row.item.value;
            EXPECT_LE(cells.last_column, 65) << row.item.value;
            EXPECT_GE(cells.first_line, 5) << row.item.value;
            EXPECT_LE(cells.last_line, 22) << row.item.value;
        }
    }
    // The default options appear in the table in their displayed form: one copy as the two digits
    // "01", and the name padded to 16 characters.
    EXPECT_EQ(table.screen.row(DialogTarget::Copies).item.value, "01");
    EXPECT_EQ(table.screen.row(DialogTarget::FileName).item.value, "GEREPORT.TXT    ");
}

// What a click on each target does, seen from outside the dialog: the clicks that first put
// the dialog where the click changes something, and how to tell that it did.
struct Effect {
    // Needed where the target is already chosen at opening; clicking it straight away would change
    // nothing that could be observed.
    std::vector<At> before;
    // True for a target whose click starts the name entry, which needs an Enter before the dialog
    // accepts further input.
    bool opens_name_entry = false;
    std::function<bool(DialogOutcome, const PrintOptions&)> happened;
};

// Searches the three groups for the first row that carries this target and can be clicked. The
// middle column is rounded down, so a region over columns 46 to 53 gives 99 / 2 = 49.
At centre_of(const DialogTable& table, DialogTarget target) {
    for (const DialogRows* rows : {&table.screen, &table.save_as_text, &table.alternate_printer}) {
        for (const DialogRows::Row& row : rows->rows()) {
            if (row.name == target && row.click) {
                return At{row.click->first_line,
                          (row.click->first_column + row.click->last_column) / 2};
            }
        }
    }
    ADD_FAILURE() << "no region for the target";
    return At{1, 1};
}

Effect effect_of(const DialogTable& table, DialogTarget target) {
    using O = DialogOutcome;
    using P = const PrintOptions&;
    // Portrait and the alternate printer's NO are in force at opening, so their opposites are
    // clicked first. NO for the text file is also in force, but its click shows by blanking the
    // name. A new clickable target needs a case here.
    switch (target) {
        case DialogTarget::Copies:
            return {{}, false, [](O, P o) { return o.copies == 2; }};
        case DialogTarget::SaveAsTextYes:
            return {{}, true, [](O, P o) { return o.save_as_text; }};
        case DialogTarget::SaveAsTextNo:
            return {{}, false, [](O, P o) { return o.text_file_name == std::string(16, ' '); }};
        case DialogTarget::Portrait:
            return {{centre_of(table, DialogTarget::Landscape)}, false, [](O, P o) {
                        return o.page_format == PageFormat::Portrait;
                    }};
        case DialogTarget::Landscape:
            return {{}, false, [](O, P o) { return o.page_format == PageFormat::Landscape; }};
        case DialogTarget::AlternatePrinterYes:
            return {{}, false, [](O, P o) { return o.alternate_printer; }};
        case DialogTarget::AlternatePrinterNo:
            return {{centre_of(table, DialogTarget::AlternatePrinterYes)}, false, [](O, P o) {
                        return !o.alternate_printer;
                    }};
        case DialogTarget::Go:
            return {{}, false, [](O outcome, P) { return outcome == DialogOutcome::Go; }};
        case DialogTarget::Cancel:
            return {{}, false, [](O outcome, P) { return outcome == DialogOutcome::Cancel; }};
        // The file name is drawn from the table but has no click region, so asking for its effect
        // counts as a test failure.
        case DialogTarget::FileName:
            break;
    }
    ADD_FAILURE() << "the file name field is not clicked";
    return {};
}

struct DialogRun {
    DialogOutcome outcome;
    PrintOptions options;
};

// A fresh dialog fed `clicks` (Enter after the last when it opens the name entry), then
// Escape; nullopt when the dialog was still waiting once the script had run out.
std::optional<DialogRun> run_clicks(const std::vector<At>& clicks, bool enter_after = false) {
    PrintFixture f;
    for (const At& at : clicks) {
        f.click(at);
    }
    // Enter accepts the offered name and returns control to the dialog, leaving the Escape below
    // to close the dialog itself.
    if (enter_after) {
        f.terminal.enter();
    }
    // Closes a dialog that the clicks left open. If they already closed it with GO or CANCEL, this
    // key stays unread. The choices made before Escape remain in the options, which lets the
    // effects be checked afterwards.
    f.terminal.escape();
    PrintOptions options;
    try {
        // Running out of script surfaces as an exception. Turning it into nullopt lets the caller
        // name the target and position that left the dialog waiting.
        const DialogOutcome outcome = run_dialog(f, options);
        return DialogRun{outcome, options};
    } catch (const screen::ScriptExhausted&) {
        return std::nullopt;
    }
}

// Compares field by field, so a field added to PrintOptions takes part only once a term for it is
// added here.
bool same(const PrintOptions& a, const PrintOptions& b) {
    return a.copies == b.copies && a.save_as_text == b.save_as_text &&
           a.text_file_name == b.text_file_name && a.page_format == b.page_format &&
           a.alternate_printer == b.alternate_printer && a.cancelled == b.cancelled;
}

// Walks the table: each region shows its row on the real screen, in one colour; a click on
// each of its corners has the row's effect, and a click just outside it has none.
TEST(PrintOptionsDialog, EveryRegionActsAtItsCornersAndNotBesideThem) {
    const DialogTable table = dialog_table(PrintOptions{});
    // These pointers refer to rows inside table, which must stay alive and unchanged for the rest
    // of the test.
    std::vector<const DialogRows::Row*> targets;
    for (const DialogRows* rows : {&table.screen, &table.save_as_text, &table.alternate_printer}) {
        for (const DialogRows::Row& row : rows->rows()) {
            if (row.click) {
                targets.push_back(&row);
            }
        }
    }
    // Nine targets can be clicked: the copies value, two each for the text file, page format and
    // alternate printer, and the two buttons. The walk stops here if a region was lost or added.
    ASSERT_EQ(targets.size(), 9u);

    PrintFixture shown;
    shown.terminal.then([&](const CellBuffer& cells) {
        for (const DialogRows::Row* row : targets) {
            const screen::Region& r = *row->click;
            // Table values are in CP437 and the screen is read back as UTF-8, so the value is
            // converted before comparing. Its text has to fill the region exactly.
            EXPECT_EQ(talvorn::testing::shown_in(cells, r, r.first_line),
                      screen::cp437_to_utf8(row->item.value));
            // Comparing with the first cell shows that the region lies within a single highlight,
            // whichever colour that target currently has.
            for (int column = r.first_column; column <= r.last_column; ++column) {
                EXPECT_EQ(attribute(cells, r.first_line, column),
                          attribute(cells, r.first_line, r.first_column))
                    << row->item.value << " column " << column;
            }
        }
    });
    shown.click(centre_of(table, DialogTarget::Go));
    PrintOptions shown_options;
    run_dialog(shown, shown_options);

    for (const DialogRows::Row* row : targets) {
        const Effect effect = effect_of(table, *row->name);
        // The baseline takes the same preparatory clicks and the closing Escape, without the
        // target's own click.
        const std::optional<DialogRun> untouched = run_clicks(effect.before);
        ASSERT_TRUE(untouched.has_value());
        // If the effect already held in the baseline, the corner checks below would pass even for
        // a target that does nothing.
        ASSERT_FALSE(effect.happened(untouched->outcome, untouched->options)) << row->item.value;
        for (const talvorn::testing::Cell& at : talvorn::testing::corners_of(*row->click)) {
            std::vector<At> clicks = effect.before;
            clicks.push_back(At{at.line, at.column});
            // Each corner gets a fresh dialog, with the corner's click added after the preparatory
            // ones.
            const std::optional<DialogRun> run = run_clicks(clicks, effect.opens_name_entry);
            ASSERT_TRUE(run.has_value()) << row->item.value;
            EXPECT_TRUE(effect.happened(run->outcome, run->options))
                << row->item.value << " at " << at.line << "," << at.column;
        }
        for (const talvorn::testing::Cell& at : talvorn::testing::just_outside(*row->click)) {
            if (table.target_at(at.line, at.column)) {
                continue;  // another region: walked as its own
            }
            std::vector<At> clicks = effect.before;
            clicks.push_back(At{at.line, at.column});
            // No Enter is passed here. A click that wrongly opened the name entry would use up the
            // Escape there, leaving the dialog waiting and the result empty.
            const std::optional<DialogRun> run = run_clicks(clicks);
            ASSERT_TRUE(run.has_value())
                << row->item.value << " beside at " << at.line << "," << at.column;
            // Compared with the baseline instead of the default options, because the preparatory
            // clicks may have changed a choice already.
            EXPECT_EQ(run->outcome, untouched->outcome)
                << row->item.value << " beside at " << at.line << "," << at.column;
            EXPECT_TRUE(same(run->options, untouched->options))
                << row->item.value << " beside at " << at.line << "," << at.column;
        }
    }
}

}  // namespace
}  // namespace talvorn::print
