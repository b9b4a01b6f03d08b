// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_fixture.hpp"
#include "support/files.hpp"

namespace talvorn::print {
namespace {

using talvorn::testing::directory_names;
using talvorn::testing::read_bytes;
using testing::command;
using testing::full_line;
using testing::line;
using testing::PrintFixture;
using Calls = std::vector<std::string>;

// Makes the recording printer fail at one chosen stage of a job (opening, font choice, a text
// write or closing) and checks what the operator sees, what the caller is told and which printer
// calls were made. The failure and the terminal script are set up before the first request, as the
// dialog and the message pop-up consume the script while the module handles requests. The expected
// pop-up is queued after the click on GO, matching the order in which the two appear.
const std::string kOpen = "open 20 MORVA REPORT";

TEST(PrintFailure, AJobThatCannotBeOpenedIsCancelled) {
    PrintFixture f;
    f.printer.open_status = platform::PrinterStatus::no_scheduler;
    // Taken before the module runs, so the final comparison covers both the options dialog and the
    // message pop-up.
    const screen::CellBuffer before = f.screen.cells();
    f.click(testing::kLandscape).click(testing::kGo);
    f.expect_message("Printer not Responding", "Cancelling Report Print");
    auto module = f.module();
    EXPECT_EQ(testing::send(*module, {command("OPEN"), line("A"), command("RESET")}),
              (std::vector<std::string>{"CANCEL", "CANCEL", "CANCEL"}));
    // No font is tried and nothing reaches a job that was never opened.
    EXPECT_EQ(f.printer.calls, (Calls{"open 24 MORVA REPORT"}));
    EXPECT_EQ(f.screen.cells(), before);
    // A finished script shows that the pop-up did appear and took its Enter.
    EXPECT_TRUE(f.terminal.script_done());
}

TEST(PrintFailure, NoDefaultFontDiscardsTheJobAndCancels) {
    PrintFixture f;
    // All three fonts are refused, so the call list shows them tried in this order. The job is
    // already open by then and has to be discarded, unlike a job whose opening failed.
    f.printer.rejected_fonts = {"COURIER NEW", "COURIER", "LETTER GOTHIC"};
    f.click(testing::kGo);
    f.expect_message("Printer not Responding", "Cancelling Report Print");
    auto module = f.module();
    EXPECT_EQ(testing::send(*module, {command("OPEN"), line("A")}),
              (std::vector<std::string>{"CANCEL", "CANCEL"}));
    EXPECT_EQ(f.printer.calls, (Calls{kOpen, "font COURIER NEW 10 0", "font COURIER 10 0",
                                      "font LETTER GOTHIC 10 0", "discard"}));
    EXPECT_TRUE(f.terminal.script_done());
}

// failing_write counts text writes from 1, job lists the expected printer calls, and files lists
// what the working directory holds afterwards.
struct DiversionCase {
    const char* name;
    int copies;
    int failing_write;
    Calls job;
    std::set<std::string> files;
};

void PrintTo(const DiversionCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedWrite : public ::testing::TestWithParam<DiversionCase> {};

TEST_P(FailedWrite, DiscardsTheJobAndSendsTheRestToJunkTxt) {
    PrintFixture f;
    f.printer.fail_text_write = GetParam().failing_write;
    f.choose_copies(GetParam().copies).click(testing::kGo);
    f.expect_message("Printer Error or Job aborted");
    {
        // The inner block ends the module's life before the printer calls and the files are
        // examined.
        auto module = f.module();
        // The replies stay those of a normal job, so the caller isn't told of the switch to a
        // file.
        EXPECT_EQ(testing::send(*module, {command("OPEN"), line("FIRST"), command("C12"),
                                          line("SECOND \xb3\xc4 BOX"), line("THIRD", "02"),
                                          command("RESET")}),
                  (std::vector<std::string>{"OPEN", "", "C12", "", "", "RESET"}));
        EXPECT_TRUE(module->storage().options.save_as_text);
        EXPECT_TRUE(module->storage().job.plain_text);
    }
    EXPECT_EQ(f.printer.job(), GetParam().job);
    EXPECT_EQ(directory_names(f.directory.path()), GetParam().files);
    // "FIRST" was the failing write and is not repeated here. The two box-drawing bytes become
    // spaces, giving four in a row with the spaces around them, and the advance "02" before
    // "THIRD" leaves one empty line.
    EXPECT_EQ(read_bytes(f.directory.path() / "JUNK.TXT"), "SECOND    BOX\r\n\r\nTHIRD\r\n");
    EXPECT_TRUE(f.terminal.script_done());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, FailedWrite,
    ::testing::Values(
        DiversionCase{
            "one copy", 1, 1, {kOpen, "write " + full_line("FIRST"), "discard"}, {"JUNK.TXT"}},
        // The spool was opened first; the junk file is still written.
        DiversionCase{"three copies",
                      3,
                      1,
                      {kOpen, "write " + full_line("FIRST"), "discard"},
                      {"JUNK.TXT", "QEL145N.DAT"}}),
    testing::case_name<DiversionCase>);

TEST(PrintFailure, AFailedWriteInAReplayEndsTheJobUnprinted) {
    PrintFixture f;
    // The first copy takes writes 1 and 2 for "A" and "B", so write 3 is the second copy's "A". It
    // is recorded although it fails, and "discard" follows in place of its "eol".
    f.printer.fail_text_write = 3;
    f.choose_copies(2).click(testing::kGo);
    f.expect_message("Printer Error or Job aborted");
    {
        auto module = f.module();
        testing::send(*module, {command("OPEN"), line("A"), line("B"), command("RESET")});
    }
    EXPECT_EQ(f.printer.job(),
              (Calls{kOpen, "write " + full_line("A"), "eol", "write " + full_line("B"), "eol",
                     "control 2", "write " + full_line("A"), "discard"}));
    EXPECT_TRUE(f.terminal.script_done());
}

TEST(PrintFailure, PagesThePrintSystemDidNotTakeAreTold) {
    PrintFixture f;
    // Here every write is accepted and the failure comes from closing, so the call list ends in
    // "close" with no "discard" after it.
    f.printer.close_status = platform::PrinterStatus::submit_failed;
    f.click(testing::kGo);
    f.expect_message("Printer Error or Job aborted");
    auto module = f.module();
    testing::send(*module, {command("OPEN"), line("A"), command("RESET")});
    EXPECT_EQ(f.printer.job(), (Calls{kOpen, "write " + full_line("A"), "eol", "close"}));
    EXPECT_TRUE(f.terminal.script_done());
}

}  // namespace
}  // namespace talvorn::print
