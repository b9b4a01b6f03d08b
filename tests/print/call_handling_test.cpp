// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "print_fixture.hpp"
#include "support/files.hpp"

namespace talvorn::print {
namespace {

using testing::command;
using testing::full_line;
using testing::line;
using testing::PrintFixture;
using Calls = std::vector<std::string>;

// Sends whole sequences of requests to the print module and compares the replies, the printer
// calls and the files left behind. A table of cases runs through one parameterised test, and the
// remaining tests cover Escape, a job that is never ended and the factory. The operator's input is
// queued on the fixture before the first request, since the dialog appears during a call. The
// module answers by overwriting the request it is given, so a reply is read from the same record
// that was sent.
struct CallCase {
    const char* name;
    std::function<void(PrintFixture&)> dialog;  // what the operator does in the dialog
    std::vector<PrintRequest> requests;
    // One for each request, in the same order; a line that is accepted replies with an empty
    // command.
    std::vector<std::string> replies;
    Calls job;                    // the open and what reached paper
    std::set<std::string> files;  // in the working directory once the module is released
};

// GoogleTest finds this overload by argument type and prints the case's name in place of the bytes
// of the struct.
void PrintTo(const CallCase& c, std::ostream* out) {
    *out << c.name;
}

class CallHandling : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallHandling, RepliesAndPrints) {
    PrintFixture f;
    GetParam().dialog(f);
    {
        // The inner block releases the module before the printer and the directory are checked, so
        // that whatever the release itself does is included.
        auto module = f.module();
        EXPECT_EQ(testing::send(*module, GetParam().requests), GetParam().replies);
    }
    EXPECT_EQ(f.printer.job(), GetParam().job);
    EXPECT_EQ(talvorn::testing::directory_names(f.directory.path()), GetParam().files);
}

// The number holds the open flags: landscape adds 4 to the 20, and the alternate printer adds 1,
// giving the 21 in the last case.
const std::string kOpenPortrait = "open 20 MORVA REPORT";
const std::string kOpenLandscape = "open 24 MORVA REPORT";

// Accepts the dialog as it first appears, for cases that are about the calls and not the choices.
void go(PrintFixture& f) {
    f.click(testing::kGo);
}

// RESET closes the job unless START came first; then it gives a new page, "control 2", and HALT
// closes. A text job leaves the printer's list empty and makes a file instead, WEB.TXT for W and
// GEREPORT.TXT when chosen in the dialog. After CANCEL, START is answered with its own name but
// does not revive the job: the line sent after it still gets CANCEL.
INSTANTIATE_TEST_SUITE_P(
    Jobs, CallHandling,
    ::testing::Values(
        CallCase{"the first call a line is not printed",
                 go,
                 {line("FIRST"), line("SECOND"), command("RESET")},
                 {"", "", "RESET"},
                 {kOpenPortrait, "write " + full_line("SECOND"), "eol", "close"},
                 {}},
        CallCase{"HALT first does nothing and shows no dialog",
                 go,
                 {command("HALT"), command("OPEN"), line("A"), command("RESET")},
                 {"HALT", "OPEN", "", "RESET"},
                 {kOpenPortrait, "write " + full_line("A"), "eol", "close"},
                 {}},
        CallCase{"START first shows no dialog; RESET is a new page and HALT ends",
                 go,
                 {command("START"), command("OPEN"), line("A"), command("RESET"), line("B"),
                  command("HALT")},
                 {"START", "OPEN", "", "RESET", "", "HALT"},
                 {kOpenPortrait, "write " + full_line("A"), "eol", "control 2",
                  "write " + full_line("B"), "eol", "close"},
                 {}},
        CallCase{"W starts a text job without the dialog",
                 [](PrintFixture&) {},
                 {command("W"), line("A"), command("RESET")},
                 {"W", "", "RESET"},
                 {},
                 {"WEB.TXT"}},
        CallCase{"Landscape then CANCEL replies CANCEL",
                 [](PrintFixture& f) { f.click(testing::kLandscape).click(testing::kCancel); },
                 {command("OPEN"), line("A"), command("RESET")},
                 {"CANCEL", "CANCEL", "CANCEL"},
                 {},
                 {}},
        CallCase{"Landscape printed replies LAND",
                 [](PrintFixture& f) { f.click(testing::kLandscape).click(testing::kGo); },
                 {command("OPEN"), line("A"), command("RESET")},
                 {"LAND", "", "RESET"},
                 {kOpenLandscape, "write " + full_line("A"), "eol", "close"},
                 {}},
        CallCase{"Landscape and text replies LAND and opens no print job",
                 [](PrintFixture& f) {
                     // The LAND reply follows the orientation chosen, even though the job goes to
                     // a file and the printer is never opened.
                     f.click(testing::kLandscape).save_as_text().click(testing::kGo);
                 },
                 {command("OPEN"), line("A"), command("RESET")},
                 {"LAND", "", "RESET"},
                 {},
                 {"GEREPORT.TXT"}},
        CallCase{"text with three copies is one text file and nothing printed",
                 [](PrintFixture& f) { f.choose_copies(3).save_as_text().click(testing::kGo); },
                 {command("OPEN"), line("A"), command("RESET")},
                 {"OPEN", "", "RESET"},
                 {},
                 {"GEREPORT.TXT"}},
        CallCase{"a file name blanked by NO sends the job to the printer",
                 [](PrintFixture& f) {
                     // The order counts: the file name has to be set before NO can blank it, and
                     // GO then finds none.
                     f.save_as_text().click(testing::kSaveAsTextNo).click(testing::kGo);
                 },
                 {command("OPEN"), line("A"), command("RESET")},
                 {"OPEN", "", "RESET"},
                 {kOpenPortrait, "write " + full_line("A"), "eol", "close"},
                 {}},
        CallCase{"after CANCEL every call but START replies CANCEL",
                 [](PrintFixture& f) { f.click(testing::kCancel); },
                 {command("OPEN"), line("A"), command("START"), line("B"), command("HALT")},
                 {"CANCEL", "CANCEL", "START", "CANCEL", "CANCEL"},
                 {},
                 {}},
        CallCase{"Escape cancels the job",
                 [](PrintFixture& f) { f.click(testing::kLandscape).terminal.escape(); },
                 {command("OPEN"), line("A"), command("RESET")},
                 {"CANCEL", "CANCEL", "CANCEL"},
                 {},
                 {}},
        CallCase{"the alternate printer is asked for in the open flags",
                 [](PrintFixture& f) { f.click(testing::kAlternateYes).click(testing::kGo); },
                 {command("OPEN"), command("RESET")},
                 {"OPEN", "RESET"},
                 {"open 21 MORVA REPORT", "close"},
                 {}}),
    testing::case_name<CallCase>);

TEST(Qel145wc, EscapeLeavesNoDialogOnTheScreenAndTouchesNoPrinter) {
    // Escape has to work the same with and without a mouse.
    for (const bool mouse : {true, false}) {
        PrintFixture f(mouse);
        // Copied before the module runs, so it is the screen as it was without the dialog.
        const screen::CellBuffer before = f.screen.cells();
        f.terminal.escape();
        auto module = f.module();
        // One Escape settles the whole job: the line and the RESET after it are refused as well,
        // with no second dialog to answer.
        EXPECT_EQ(testing::send(*module, {command("OPEN"), line("A"), command("RESET")}),
                  (std::vector<std::string>{"CANCEL", "CANCEL", "CANCEL"}));
        EXPECT_EQ(f.screen.cells(), before);
        // Looks at the full list of calls and not at job(), which leaves some kinds out, so even a
        // font call would fail here.
        EXPECT_TRUE(f.printer.calls.empty());
        EXPECT_TRUE(module->storage().options.cancelled);
    }
}

TEST(Qel145wc, ReleasingTheModuleDiscardsAJobNeverEnded) {
    PrintFixture f;
    f.click(testing::kGo);
    {
        auto module = f.module();
        // Neither RESET nor HALT is sent, so the job is still open when the block ends.
        testing::send(*module, {command("OPEN"), line("A")});
    }
    // The line has already been passed to the printer; the release then ends the job with
    // "discard" where a finished one has "close".
    EXPECT_EQ(f.printer.job(), (Calls{kOpenPortrait, "write " + full_line("A"), "eol", "discard"}));
}

TEST(Qel145wc, TheFactoryMakesAFreshModule) {
    PrintFixture f;
    f.terminal.escape();
    // Built from the fixture's parts directly, not through f.module(), so that the factory itself
    // is tested.
    auto module = make_print_module(f.screen, f.printer, f.files, f.directory.path());
    PrintRequest request = command("OPEN");
    module->call(request);
    // The request went in as OPEN; finding CANCEL in it shows that the new module ran the dialog
    // and met the Escape.
    EXPECT_TRUE(request.command_is("CANCEL"));
}

}  // namespace
}  // namespace talvorn::print
