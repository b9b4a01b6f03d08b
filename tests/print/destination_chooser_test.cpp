// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "print/destination_chooser.hpp"
#include "print_fixture.hpp"
#include "screen/attribute.hpp"
#include "support/region_walk.hpp"

namespace talvorn::print {
namespace {

using screen::CellBuffer;
using testing::PrintFixture;

// Runs the printer list dialog on a headless screen and checks what it draws, what it returns and
// that the screen is restored. The terminal script comes first, because choose_destination runs
// the dialog to its end and takes its input from what is already queued; checks placed with then()
// run while the dialog is still open. The tables of key cases and the region walk both build a
// fresh fixture for a run, so no highlight or scroll position carries over. A returned name means
// a pick, and nullopt means the list was left without one.
const std::vector<std::string> kThree = {"office", "finish-line", "club/duplex"};

// Appends the character as a string because it takes three bytes in UTF-8, so a fill constructor
// taking a single char could not build the bar.
std::string bar(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "─";
    }
    return out;
}

// Names count from 1 while list indexes count from 0, so index 13 holds "queue14". The scrolling
// and paging cases depend on that offset.
std::vector<std::string> many(int count) {
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) {
        names.push_back("queue" + std::to_string(n));
    }
    return names;
}

std::string row(const CellBuffer& cells, int index) {
    return PrintFixture::text_of(cells, DestinationPicker::kFirstRowLine + index,
                                 DestinationPicker::kNameColumn, DestinationPicker::kNameWidth);
}

// The constants are 1-based screen positions and CellBuffer::at is 0-based, hence the two
// subtractions. One cell, the first of the name column, stands for the whole row.
screen::Attribute row_attribute(const CellBuffer& cells, int index) {
    return cells
        .at(DestinationPicker::kFirstRowLine + index - 1, DestinationPicker::kNameColumn - 1)
        .attribute;
}

TEST(DestinationChooser, ShowsTheListWithTheDefaultHighlighted) {
    PrintFixture f;
    f.terminal
        .then([](const CellBuffer& cells) {
            // The title row adds up to the box width: 1 corner, 16 bars, 16 characters of title,
            // 17 bars and 1 corner make 51 cells from column 15. The bottom edge makes the same 51
            // from 1 + 49 + 1.
            EXPECT_EQ(PrintFixture::text_of(cells, 5, 15, 51),
                      "┌" + bar(16) + " Select Printer " + bar(17) + "┐");
            EXPECT_EQ(row(cells, 0), PrintFixture::padded("office", 47));
            EXPECT_EQ(row(cells, 1), PrintFixture::padded("finish-line", 47));
            EXPECT_EQ(row(cells, 2), PrintFixture::padded("club/duplex", 47));
            EXPECT_EQ(row_attribute(cells, 0), screen::kBlackOnLightRed);
            EXPECT_EQ(row_attribute(cells, 1), screen::kDarkGreyOnGreen);
            EXPECT_EQ(PrintFixture::text_of(cells, 11, 15, 51), "└" + bar(49) + "┘");
        })
        .enter();
    EXPECT_EQ(choose_destination(f.screen, kThree), "office");
}

// The keys function queues the input, and picked is the expected result, with nullopt standing for
// a cancel.
struct PickCase {
    const char* name;
    std::vector<std::string> destinations;
    std::function<void(screen::HeadlessTerminal&)> keys;
    std::optional<std::string> picked;
};

// GoogleTest calls this to show a parameter; without it the case would be printed as raw bytes.
void PrintTo(const PickCase& c, std::ostream* out) {
    *out << c.name;
}

class Picking : public ::testing::TestWithParam<PickCase> {};

TEST_P(Picking, GivesTheDestinationAndPutsTheScreenBack) {
    PrintFixture f;
    // The copy is taken before the dialog draws. The fixture fills the cells with varying
    // characters and colours, so a cell left over from the dialog shows up in the comparison.
    const CellBuffer before = f.screen.cells();
    GetParam().keys(f.terminal);
    EXPECT_EQ(choose_destination(f.screen, GetParam().destinations), GetParam().picked);
    EXPECT_EQ(f.screen.cells(), before);
}

using screen::HeadlessTerminal;
using screen::KeyName;

// The highlight starts at index 0 and is clamped at both ends. Page Down moves it by 12, from
// "queue1" to "queue13". A click on a name ends the dialog without Enter, whereas the clicks
// outside the names leave the highlight on "office" for Enter to pick. After the ignored "2x", one
// Down gives "finish-line".
INSTANTIATE_TEST_SUITE_P(
    Ways, Picking,
    ::testing::Values(
        PickCase{"down and Enter", kThree,
                 [](HeadlessTerminal& term) { term.key(KeyName::Down).enter(); }, "finish-line"},
        PickCase{"down past the end stays on the last", kThree,
                 [](HeadlessTerminal& term) {
                     term.key(KeyName::Down).key(KeyName::Down).key(KeyName::Down).enter();
                 },
                 "club/duplex"},
        PickCase{"up from the top stays on the first", kThree,
                 [](HeadlessTerminal& term) { term.key(KeyName::Up).enter(); }, "office"},
        PickCase{
            "a click on a name picks it", kThree,
            [](HeadlessTerminal& term) { term.click(DestinationPicker::kFirstRowLine + 2, 30); },
            "club/duplex"},
        PickCase{"a click outside the names does nothing", kThree,
                 [](HeadlessTerminal& term) { term.click(1, 1).click(5, 30).click(7, 15).enter(); },
                 "office"},
        PickCase{"typed characters do nothing", kThree,
                 [](HeadlessTerminal& term) { term.type("2x").key(KeyName::Down).enter(); },
                 "finish-line"},
        PickCase{"Escape cancels", kThree,
                 [](HeadlessTerminal& term) { term.key(KeyName::Down).escape(); }, std::nullopt},
        PickCase{"End in a long list picks the last", many(20),
                 [](HeadlessTerminal& term) { term.key(KeyName::End).enter(); }, "queue20"},
        PickCase{"Page Down moves a screenful", many(30),
                 [](HeadlessTerminal& term) { term.key(KeyName::PageDown).enter(); }, "queue13"},
        PickCase{
            "Home goes back to the first", many(30),
            [](HeadlessTerminal& term) { term.key(KeyName::PageDown).key(KeyName::Home).enter(); },
            "queue1"}),
    testing::case_name<PickCase>);

TEST(DestinationChooser, ALongListScrollsToKeepTheChoiceInSight) {
    PrintFixture f;
    // Thirteen presses take the highlight from index 0 to index 13. With twelve rows in view the
    // top index becomes 13 - 11 = 2.
    for (int n = 0; n < 13; ++n) {
        f.terminal.key(KeyName::Down);
    }
    f.terminal
        .then([](const CellBuffer& cells) {
            // queue14 is highlighted on the last of the twelve rows; queue3 is on top.
            EXPECT_EQ(row(cells, 0), PrintFixture::padded("queue3", 47));
            EXPECT_EQ(row(cells, 11), PrintFixture::padded("queue14", 47));
            EXPECT_EQ(row_attribute(cells, 11), screen::kBlackOnLightRed);
            // Both arrows are expected in column 64, since two names are hidden above the window
            // and six below it.
            EXPECT_EQ(PrintFixture::text_of(cells, DestinationPicker::kFirstRowLine, 64, 1), "↑");
            EXPECT_EQ(PrintFixture::text_of(cells, DestinationPicker::kFirstRowLine + 11, 64, 1),
                      "↓");
        })
        .click(DestinationPicker::kFirstRowLine + 1, 20);
    // The click on the second row must count from the scrolled top: 2 + 1 = index 3, "queue4".
    // Without the scroll offset it would give "queue2".
    EXPECT_EQ(choose_destination(f.screen, many(20)), "queue4");
}

TEST(DestinationChooser, NoDestinationsIsACancel) {
    PrintFixture f;
    // Nothing is scripted, so the call has to return without waiting for input.
    EXPECT_EQ(choose_destination(f.screen, {}), std::nullopt);
}

TEST(DestinationChooser, TheChooserForThePrinterRoutinesUsesTheScreen) {
    PrintFixture f;
    f.terminal.key(KeyName::Down).enter();
    // The screen is bound when the chooser is made and the names are passed when it is called,
    // which is the form the printer routines take.
    const platform::DestinationChooser chooser = make_screen_destination_chooser(f.screen);
    EXPECT_EQ(chooser(kThree), "finish-line");
}

// Walks the list's table, for a short list and a long one: each name's region runs between
// the frame's sides on the real screen and holds the name; a click on each corner picks that
// name, a click just outside picks nothing (Escape then cancels).
TEST(DestinationChooser, EveryRegionPicksAtItsCornersAndNotBesideThem) {
    for (const std::vector<std::string>& names : {kThree, many(20)}) {
        // The probe's dialog is not run; its picker serves to read the table that the fresh
        // dialogs below are compared with.
        PrintFixture probe;
        const DestinationPicker picker(probe.screen, names);
        const screen::ScreenTable<std::size_t> table = picker.table(0, 0);
        int regions = 0;
        for (const auto& row : table.rows()) {
            // Rows without a click region can't be picked, so they are skipped. A row with one
            // must also have a name, because the index is dereferenced below.
            if (!row.click) {
                continue;
            }
            ++regions;
            const screen::Region& r = *row.click;
            const std::string& name = names[*row.name];
            {
                PrintFixture f;
                f.terminal
                    .then([&](const CellBuffer& cells) {
                        // The region begins one cell before the name, hence the leading space. The
                        // frame's sides must lie directly beyond its first and last columns.
                        const std::string shown =
                            talvorn::testing::shown_in(cells, r, r.first_line);
                        EXPECT_EQ(shown.substr(0, 1 + name.size()), " " + name);
                        EXPECT_EQ(PrintFixture::text_of(cells, r.first_line, r.first_column - 1, 1),
                                  "│");
                        EXPECT_EQ(PrintFixture::text_of(cells, r.first_line, r.last_column + 1, 1),
                                  "│");
                    })
                    .escape();
                choose_destination(f.screen, names);
            }
            for (const talvorn::testing::Cell& at : talvorn::testing::corners_of(r)) {
                // A pick closes the dialog, so each corner needs its own fixture and run.
                PrintFixture f;
                f.terminal.click(at.line, at.column);
                EXPECT_EQ(choose_destination(f.screen, names), name) << at.line << "," << at.column;
            }
            for (const talvorn::testing::Cell& at : talvorn::testing::just_outside(r)) {
                if (table.target_at(at.line, at.column)) {
                    continue;  // the next name's row: walked as its own
                }
                PrintFixture f;
                // Escape closes the dialog if the click was ignored. Had the click picked a name,
                // that name would be returned instead of nullopt.
                f.terminal.click(at.line, at.column).escape();
                EXPECT_EQ(choose_destination(f.screen, names), std::nullopt)
                    << "beside at " << at.line << "," << at.column;
            }
        }
        // Guards against a walk that found no regions or too few. The long list has regions for
        // its visible rows, so the count is compared with the picker's rows and not with the
        // number of names.
        EXPECT_EQ(regions, picker.rows());
    }
}

}  // namespace
}  // namespace talvorn::print
