// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/failure_log.hpp"
#include "platform/printer/system_printer.hpp"
#include "screen/headless_terminal.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

// Makes a save, a diskette copy and a print job fail, and checks the line each leaves in the
// failure log. The first two play a scripted session whose steps are queued first and carried out
// by session.run(); the third calls the printer directly. A log that does not exist reads as an
// empty string, so the search for the expected text fails with a plain message.
std::string log_of(const HeadlessSession& session) {
    const auto log = *session.services.journal_directory / platform::kFailureLogName;
    return std::filesystem::exists(log) ? read_bytes(log) : std::string();
}

// "FILE SAVE FAILED" on the screen, and the reason in the failure log. The clock
// is started (line 6, column 66) so that SPACE records a time to save.
TEST(FailureLog, AFailedSaveIsLoggedWithTheFileAndTheSystemsReason) {
    FaultInjectingFileSystem fs;
    HeadlessSession session(&fs);
    auto& t = session.terminal;
    begin_race(t);
    // The fault is added from inside the script, once the finish is recorded, so writes before
    // that step are not affected.
    t.click(6, 66).advance_hundredths(100).space().then(
        [&](const CellBuffer&) { fs.add_fault(fail_call(FsCall::Write, 0, ENOSPC, "TALVORN")); });
    t.click(24, 62)  // *Save*
        .then([&](const CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 16), "FILE SAVE FAILED");
            const std::string log = log_of(session);
            // Only the directory and its slash are matched, which leaves the file name after them
            // open.
            EXPECT_NE(log.find("\tsave: write\t" + session.directory.path().string() + "/"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("\tNo space left on device\n"), std::string::npos) << log;
        })
        .enter();
    session.run();
}

TEST(FailureLog, AFailedDisketteCopyIsLogged) {
    HeadlessSession session;
    // Nothing creates this directory, so the copy has no place to go.
    session.drive_a = session.directory.path() / "no-such-stick";
    auto& t = session.terminal;
    t.click(17, 45);  // the location: Diskette
    begin_race(t);
    // Save and its message come first; Escape then saves again on leaving, and the last Enter
    // answers the second message.
    t.click(6, 66).advance_hundredths(100).space().click(24, 62).enter().escape().enter();
    session.run();
    const std::string log = log_of(session);
    EXPECT_NE(log.find("\tdiskette copy: "), std::string::npos) << log;
}

TEST(FailureLog, AFailedPrintJobIsLogged) {
    TempDir dir;
    platform::PrinterEnvironment environment;
    // The parent folder is never made, so creating the file fails, while the log goes to the
    // directory that exists.
    environment.print_file = dir.path() / "missing-folder" / "report.pdf";
    environment.failure_log = dir.path() / "talvorn.log";
    auto printer = platform::make_system_printer(environment, {});
    platform::PrinterHandle handle = 0;
    EXPECT_NE(printer->open(handle, "MORVA REPORT", 16 | 4, 0), platform::PrinterStatus::ok);
    const std::string log = read_bytes(dir.path() / "talvorn.log");
    EXPECT_NE(log.find("\tprint: create\t" + environment.print_file->string() +
                       "\tNo such file or directory\n"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace talvorn::testing
