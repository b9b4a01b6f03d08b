// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/printer/system_printer.hpp"
#include "support/case_names.hpp"
#include "support/cups_server.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

using namespace std::chrono_literals;

// Drives SystemPrinter against a CUPS scheduler started for the test and examines the PDFs that
// reach its queues. A job runs from open through set_font, write and control to close, which
// submits it, or to discard, which drops it; print_pages does the middle part. environment_for
// points the printer at a given socket. The later tests do without the fixture and meet a
// scheduler that is absent, silent or already stopped.
constexpr std::uint32_t kPortrait = kPrinterOpenBase | kPrinterOpenPortrait;
// The alternate flag makes open ask the chooser for a destination; without it the job goes to the
// default one.
constexpr std::uint32_t kPortraitChosen = kPortrait | kPrinterOpenAlternate;

PrinterEnvironment environment_for(const std::string& server) {
    PrinterEnvironment environment;
    environment.cups_server = server;
    // This paper is the fallback; a default set on the destination comes before it.
    environment.paper_name = "a4";
    environment.scheduler_timeout = 3s;
    return environment;
}

// Prints `pages` pages, each a heading line and a few detail lines.
void print_pages(PrinterRoutines& printer, PrinterHandle handle, int pages) {
    // A failed ASSERT leaves this function but not the test that called it, so the caller still
    // goes on to its own close and checks.
    ASSERT_EQ(printer.set_font(handle, "COURIER NEW", 10, 0), PrinterStatus::ok);
    for (int page = 1; page <= pages; ++page) {
        // The new page call goes between pages, not after each: two pages take one call.
        if (page > 1) {
            ASSERT_EQ(printer.control(handle, kPrinterNewPage), PrinterStatus::ok);
        }
        // Each text is followed by a separate write of CR LF. The last text is itself a CR LF, so
        // a page ends with three line ends in a row.
        for (const std::string& text :
             {"RESULTS PAGE " + std::to_string(page), std::string("  1.   101 12:34.5"),
              std::string("  2.   102 12:40.1"), std::string("\r\n")}) {
            ASSERT_EQ(printer.write(handle, text.data(), static_cast<std::uint32_t>(text.size())),
                      PrinterStatus::ok);
            ASSERT_EQ(printer.write(handle, "\r\n", 2), PrinterStatus::ok);
        }
    }
}

// Each test has its own scheduler with two queues, of which "test" is the default. Being a member,
// the server outlives the printers that test bodies create.
class PrivateScheduler : public ::testing::Test {
  protected:
    PrivateScheduler() : server_({"test", "other"}) {}

    SystemPrinter printer(DestinationChooser chooser = nullptr) {
        return SystemPrinter(environment_for(server_.socket_path()), std::move(chooser));
    }

    testing::CupsServer server_;
};

TEST_F(PrivateScheduler, ATwoPageJobLandsAsThePdfItWas) {
    SystemPrinter routines = printer();
    PrinterHandle handle = 0;
    ASSERT_EQ(routines.open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
    print_pages(routines, handle, 2);
    ASSERT_EQ(routines.close(handle), PrinterStatus::ok);

    // The close hands the job over, but the PDF may reach the queue later, hence the wait of up to
    // 5 seconds.
    const auto jobs = server_.wait_for_jobs("test", 1, 5s);
    ASSERT_EQ(jobs.size(), 1u) << server_.log();
    EXPECT_EQ(testing::pdf_page_count(jobs[0]), 2);
    EXPECT_EQ(testing::pdf_info_field(jobs[0], "Title"), "MORVA REPORT");
    const std::string text = testing::pdf_text(jobs[0]);
    EXPECT_NE(text.find("RESULTS PAGE 1"), std::string::npos) << text;
    EXPECT_NE(text.find("RESULTS PAGE 2"), std::string::npos) << text;
    EXPECT_NE(text.find("12:40.1"), std::string::npos) << text;
    // No waiting is needed here, as the job has already turned up in the other queue.
    EXPECT_TRUE(server_.wait_for_jobs("other", 1, 0ms).empty());
}

TEST_F(PrivateScheduler, ListsTheDestinationsDefaultFirst) {
    const DestinationList list = printer().list_destinations();
    EXPECT_EQ(list.status, PrinterStatus::ok);
    // The order is not alphabetical: "test" leads because it is the default.
    EXPECT_EQ(list.names, (std::vector<std::string>{"test", "other"}));
}

TEST_F(PrivateScheduler, TheAlternatePrinterIsTheOneChosen) {
    std::vector<std::string> offered;
    SystemPrinter routines = printer([&](const std::vector<std::string>& names) {
        // A copy is kept because the check on what was offered comes after the open has returned.
        offered = names;
        return std::optional<std::string>("other");
    });
    PrinterHandle handle = 0;
    ASSERT_EQ(routines.open(handle, "MORVA REPORT", kPortraitChosen, 0), PrinterStatus::ok);
    print_pages(routines, handle, 1);
    ASSERT_EQ(routines.close(handle), PrinterStatus::ok);
    EXPECT_EQ(offered, (std::vector<std::string>{"test", "other"}));
    const auto jobs = server_.wait_for_jobs("other", 1, 5s);
    ASSERT_EQ(jobs.size(), 1u) << server_.log();
    EXPECT_NE(testing::pdf_text(jobs[0]).find("RESULTS PAGE 1"), std::string::npos);
    EXPECT_TRUE(server_.wait_for_jobs("test", 1, 0ms).empty());
}

// An empty choice means the user backed out. A name that is not among the queues is a different
// failure with a status of its own.
struct ChoiceCase {
    const char* what;
    std::optional<std::string> choice;
    PrinterStatus status;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.what;
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class ChoiceThatFails : public PrivateScheduler,
                        public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceThatFails, FailsTheOpen) {
    SystemPrinter routines =
        printer([&](const std::vector<std::string>&) { return GetParam().choice; });
    // Starting at 99 makes the check below mean something: a failed open must set the handle to 0,
    // not just leave it alone.
    PrinterHandle handle = 99;
    EXPECT_EQ(routines.open(handle, "MORVA REPORT", kPortraitChosen, 0), GetParam().status);
    EXPECT_EQ(handle, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChoiceThatFails,
    ::testing::Values(ChoiceCase{"cancelled", std::nullopt, PrinterStatus::cancelled},
                      ChoiceCase{"unknown printer", "elsewhere", PrinterStatus::no_destination}),
    ::talvorn::testing::CaseName{});

TEST_F(PrivateScheduler, WithoutTheAlternateFlagNobodyIsAsked) {
    bool asked = false;
    SystemPrinter routines = printer([&](const std::vector<std::string>&) {
        asked = true;
        // The answer would be a valid one, so if the chooser were asked the open would still
        // succeed. Only the flag set above gives it away.
        return std::optional<std::string>("other");
    });
    PrinterHandle handle = 0;
    ASSERT_EQ(routines.open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
    EXPECT_EQ(routines.discard(handle), PrinterStatus::ok);
    EXPECT_FALSE(asked);
}

TEST_F(PrivateScheduler, ADiscardedJobPrintsNothing) {
    SystemPrinter routines = printer();
    PrinterHandle handle = 0;
    ASSERT_EQ(routines.open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
    print_pages(routines, handle, 1);
    ASSERT_EQ(routines.discard(handle), PrinterStatus::ok);
    // A job submitted afterwards lands alone: nothing of the discarded one went ahead of it.
    ASSERT_EQ(routines.open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
    print_pages(routines, handle, 1);
    ASSERT_EQ(routines.close(handle), PrinterStatus::ok);
    const auto jobs = server_.wait_for_jobs("test", 1, 5s);
    ASSERT_EQ(jobs.size(), 1u);
    // The name carries the number 1, so the discarded job did not take a number from the
    // scheduler.
    EXPECT_EQ(jobs[0].filename(), "job-1.pdf");
}

TEST_F(PrivateScheduler, NoDestinationFailsTheOpen) {
    for (const char* queue : {"test", "other"}) {
        int status = -1;
        // Removing both queues leaves the scheduler running, so the failure is a lack of
        // destinations and not of a scheduler.
        testing::run_command("lpadmin -h '" + server_.socket_path() + "' -x " + queue, &status);
        ASSERT_EQ(status, 0);
    }
    PrinterHandle handle = 99;
    EXPECT_EQ(printer().open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::no_destination);
    EXPECT_EQ(handle, 0u);
}

TEST_F(PrivateScheduler, AJobTheQueueRejectsFailsTheClose) {
    SystemPrinter routines = printer();
    PrinterHandle handle = 0;
    ASSERT_EQ(routines.open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
    print_pages(routines, handle, 1);
    int status = -1;
    // The queue is closed to new jobs after the pages are written. The open and the writes have
    // succeeded by then, and the refusal can show up only when the close submits the job.
    testing::run_command("cupsreject -h '" + server_.socket_path() + "' test", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(routines.close(handle), PrinterStatus::submit_failed);
    EXPECT_TRUE(server_.wait_for_jobs("test", 1, 0ms).empty());
}

TEST_F(PrivateScheduler, ThePageIsTheDestinationsDefaultMedia) {
    int status = -1;
    testing::run_command(
        "lpadmin -h '" + server_.socket_path() + "' -p test -o media-default=na_letter_8.5x11in",
        &status);
    ASSERT_EQ(status, 0);
    SystemPrinter routines = printer();  // the system's own paper is A4
    PrinterHandle handle = 0;
    ASSERT_EQ(routines.open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
    print_pages(routines, handle, 1);
    ASSERT_EQ(routines.close(handle), PrinterStatus::ok);
    const auto jobs = server_.wait_for_jobs("test", 1, 5s);
    ASSERT_EQ(jobs.size(), 1u) << server_.log();
    const auto size = testing::pdf_page_size(jobs[0]);
    ASSERT_TRUE(size.has_value());
    // Letter paper is 8.5 x 11 inches, which at 72 points to the inch is 612 x 792. A4 would be
    // about 595 x 842, far outside the tolerance.
    EXPECT_NEAR(size->width, 612, 0.5);
    EXPECT_NEAR(size->height, 792, 0.5);
}

TEST(NoScheduler, OpenFailsWhenNothingListens) {
    testing::TempDir dir;
    // Nothing creates this socket, so the connection itself fails.
    SystemPrinter routines(environment_for((dir.path() / "cups.sock").string()), nullptr);
    PrinterHandle handle = 99;
    EXPECT_EQ(routines.open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::no_scheduler);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(routines.list_destinations().status, PrinterStatus::no_scheduler);
}

// A socket that takes connections into its backlog and never answers.
class SilentSocket {
  public:
    explicit SilentSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and at most one byte less than the field is copied, so the
        // path stays terminated. A longer path would be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // With a backlog the system completes connections although accept is not called, so a
        // client connects and then waits for a reply that does not come.
        bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                 listen(fd_, 8) == 0;
    }
    ~SilentSocket() { close(fd_); }
    // A copy would close the same descriptor a second time.
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    bool bound() const { return bound_; }

  private:
    int fd_;
    bool bound_ = false;
};

TEST(NoScheduler, OpenGivesUpOnASchedulerThatNeverAnswers) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "cups.sock").string();
    SilentSocket silent(path);
    ASSERT_TRUE(silent.bound());
    PrinterEnvironment environment = environment_for(path);
    environment.scheduler_timeout = 300ms;
    SystemPrinter routines(environment, nullptr);
    PrinterHandle handle = 99;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(routines.open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
    // The limit is far above the 300 ms timeout, leaving room for more than one timed step. It
    // shows that the open gives up, not how fast.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(handle, 0u);
}

TEST(NoScheduler, APrintFileNeedsNoScheduler) {
    testing::TempDir dir;
    PrinterEnvironment environment = environment_for((dir.path() / "cups.sock").string());
    environment.print_file = dir.path() / "out.pdf";
    // The socket path has no listener, as in the first test of this group, so success here shows
    // that a print file works without a scheduler.
    auto routines = make_system_printer(environment, nullptr);
    PrinterHandle handle = 0;
    ASSERT_EQ(routines->open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
    print_pages(*routines, handle, 1);
    ASSERT_EQ(routines->close(handle), PrinterStatus::ok);
    EXPECT_EQ(testing::pdf_page_count(dir.path() / "out.pdf"), 1);
}

TEST(SchedulerGone, CloseFailsWhenTheSchedulerHasStopped) {
    PrinterHandle handle = 0;
    // Declared outside the block so that the printer and its open job outlive the server, which
    // stops at the closing brace.
    std::unique_ptr<SystemPrinter> routines;
    {
        testing::CupsServer server;
        routines = std::make_unique<SystemPrinter>(environment_for(server.socket_path()), nullptr);
        ASSERT_EQ(routines->open(handle, "MORVA REPORT", kPortrait, 0), PrinterStatus::ok);
        print_pages(*routines, handle, 1);
    }
    // Any failure will do; which status a stopped scheduler gives is not fixed here.
    EXPECT_NE(routines->close(handle), PrinterStatus::ok);
}

}  // namespace
}  // namespace talvorn::platform
