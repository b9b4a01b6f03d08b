// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/printer/system_printer.hpp"
#include "print/destination_chooser.hpp"
#include "print_fixture.hpp"
#include "support/cups_server.hpp"

namespace talvorn::print {
namespace {

using namespace std::chrono_literals;
using testing::command;
using testing::line;
using testing::PrintFixture;

// Prints through the real printer routines to a CUPS server started for the test and inspects the
// PDF that arrives. The options dialog and the printer list still run on the headless screen, so
// their input is scripted before the job is sent. Requests then pass through the module and
// SystemPrinter to the server's socket, and the test waits for the queue to receive the job. The
// last case points at a socket path with no server behind it.
platform::PrinterEnvironment environment_for(const std::string& server) {
    platform::PrinterEnvironment environment;
    environment.cups_server = server;
    environment.paper_name = "a4";
    environment.scheduler_timeout = 3s;
    return environment;
}

// The module on the headless screen with the real printer routines.
struct RealPrinterJob : PrintFixture {
    platform::SystemPrinter routines;

    // The base fixture is constructed before routines, so the screen already exists when the
    // chooser is made from it.
    explicit RealPrinterJob(const std::string& server)
        : routines(environment_for(server), make_screen_destination_chooser(screen)) {}

    std::vector<std::string> run(std::vector<PrintRequest> requests) {
        // The module uses the real routines in place of the fixture's recording printer. Being
        // local, it is destroyed before run returns and so before a test looks at the server.
        Qel145wc module(screen, routines, files, directory.path());
        return testing::send(module, std::move(requests));
    }
};

// These CP437 bytes must come out of the PDF as "┌────┐".
const std::string kBoxLine = "\xda\xc4\xc4\xc4\xc4\xbf";

// The empty line with advance "99" separates the two pages; the heading after it uses the same
// "02" as the first page's heading.
std::vector<PrintRequest> two_page_job() {
    return {
        command("OPEN"), command("C12"), line("RESULTS PAGE 1", "02"), line("  1.  101 12:34.5"),
        line(kBoxLine),  line("", "99"), line("RESULTS PAGE 2", "02"), line("251.  352 30:01.0"),
        command("RESET")};
}

TEST(PrintEndToEnd, ATwoPageJobLandsAsAPdf) {
    talvorn::testing::CupsServer server({"test", "other"});
    RealPrinterJob job(server.socket_path());
    job.click(testing::kGo);
    EXPECT_EQ(job.run(two_page_job()).back(), "RESET");

    // The job reaches the queue asynchronously, so up to ten seconds are allowed. The size is
    // asserted because jobs[0] is read next.
    const auto jobs = server.wait_for_jobs("test", 1, 10s);
    ASSERT_EQ(jobs.size(), 1u) << server.log();
    EXPECT_EQ(talvorn::testing::pdf_page_count(jobs[0]), 2);
    EXPECT_EQ(talvorn::testing::pdf_info_field(jobs[0], "Title"), "MORVA REPORT");
    const std::string text = talvorn::testing::pdf_text(jobs[0]);
    for (const char* expected :
         {"RESULTS PAGE 1", "101 12:34.5", "RESULTS PAGE 2", "352 30:01.0", "┌────┐"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    }
    // The extracted text has a form feed between pages, so the first heading must come before it
    // and the second after it.
    EXPECT_LT(text.find("RESULTS PAGE 1"), text.find("\f"));
    EXPECT_GT(text.find("RESULTS PAGE 2"), text.find("\f"));
    // A zero wait is a single look: the job has already arrived in "test", and "other" must have
    // received none.
    EXPECT_TRUE(server.wait_for_jobs("other", 1, 0ms).empty());
}

TEST(PrintEndToEnd, TheAlternatePrinterIsPickedFromTheList) {
    talvorn::testing::CupsServer server({"test", "other"});
    RealPrinterJob job(server.socket_path());
    job.click(testing::kAlternateYes).click(testing::kGo);
    job.terminal
        .then([](const screen::CellBuffer& cells) {
            // Five cells are read for a four-letter name, so the trailing space shows that the
            // name ends there.
            EXPECT_EQ(PrintFixture::text_of(cells, DestinationPicker::kFirstRowLine,
                                            DestinationPicker::kNameColumn, 5),
                      "test ");
            EXPECT_EQ(PrintFixture::text_of(cells, DestinationPicker::kFirstRowLine + 1,
                                            DestinationPicker::kNameColumn, 5),
                      "other");
        })
        .key(screen::KeyName::Down)
        .enter();
    // The options dialog and the printer list both open during run and must both be gone when it
    // returns.
    const screen::CellBuffer before = job.screen.cells();
    job.run({command("OPEN"), line("TO THE OTHER QUEUE"), command("RESET")});
    EXPECT_EQ(job.screen.cells(), before);

    const auto jobs = server.wait_for_jobs("other", 1, 10s);
    ASSERT_EQ(jobs.size(), 1u) << server.log();
    EXPECT_NE(talvorn::testing::pdf_text(jobs[0]).find("TO THE OTHER QUEUE"), std::string::npos);
    EXPECT_TRUE(server.wait_for_jobs("test", 1, 0ms).empty());
}

TEST(PrintEndToEnd, WithNoSchedulerTheOperatorIsToldAndTheReportCancelled) {
    talvorn::testing::TempDir nowhere;
    // The temporary directory is empty, so nothing listens at this path. The environment's
    // three-second scheduler timeout applies to the attempt, and the OPEN request alone brings up
    // the message.
    RealPrinterJob job((nowhere.path() / "cups.sock").string());
    job.click(testing::kGo);
    job.expect_message("Printer not Responding", "Cancelling Report Print");
    EXPECT_EQ(job.run({command("OPEN")}), (std::vector<std::string>{"CANCEL"}));
    EXPECT_TRUE(job.terminal.script_done());
}

}  // namespace
}  // namespace talvorn::print
