// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "print_fixture.hpp"
#include "support/files.hpp"

namespace talvorn::print {
namespace {

using talvorn::testing::directory_names;
using talvorn::testing::fail_call;
using talvorn::testing::FsCall;
using talvorn::testing::read_bytes;
using talvorn::testing::write_bytes;
using testing::command;
using testing::full_line;
using testing::line;
using testing::PrintFixture;
using Calls = std::vector<std::string>;

// Covers jobs of several copies. The first copy is printed as the requests arrive while they are
// also stored in a spool file, and the call that ends the job replays that file for the other
// copies, with a new page before each. Further tests make the spool fail while it is written,
// opened or read, and expect fewer copies but still a closed print job.
const std::string kOpen = "open 20 MORVA REPORT";

// What one text line looks like in the printer's list: the text at full width, then the end of the
// line.
Calls printed(std::string_view text) {
    return {"write " + full_line(text), "eol"};
}

Calls joined(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A copies job: the dialog asks for `copies` and GO; the requests follow "OPEN".
struct CopiesJob : PrintFixture {
    // Being a member of the derived struct, the module is destroyed before the fixture's printer,
    // files and directory that it works with.
    std::unique_ptr<Qel145wc> module_ = nullptr;

    explicit CopiesJob(int copies) {
        // The choices are queued first because the OPEN call below brings up the dialog that reads
        // them.
        choose_copies(copies).click(testing::kGo);
        module_ = module();
        PrintRequest open = command("OPEN");
        module_->call(open);
    }
    // Works on its own copy of the requests, so the replies written into them are lost. A test
    // that needs a reply calls the module directly.
    void send(std::vector<PrintRequest> requests) {
        for (PrintRequest& request : requests) {
            module_->call(request);
        }
    }
    // The name is the same for every job, so a file from an earlier job may already be there.
    std::filesystem::path spool() const { return directory.path() / "QEL145N.DAT"; }
};

TEST(CopiesRoute, ThreeCopiesOfATwoLineJob) {
    CopiesJob job(3);
    PrintRequest reset = command("RESET");
    job.send({line("LINE ONE"), line("LINE TWO")});
    // Called directly to keep the record, whose contents after the call are checked below.
    job.module_->call(reset);
    EXPECT_EQ(job.printer.job(), joined({{kOpen},
                                         printed("LINE ONE"),
                                         printed("LINE TWO"),
                                         {"control 2"},
                                         printed("LINE ONE"),
                                         printed("LINE TWO"),
                                         {"control 2"},
                                         printed("LINE ONE"),
                                         printed("LINE TWO"),
                                         {"close"}}));
    // The ending call leaves the last replayed request in the caller's record.
    EXPECT_EQ(reset.command(), std::string(8, ' '));
    EXPECT_EQ(reset.text(), full_line("LINE TWO"));
    // Three copies asked for give 2 here and two replays, because the first copy comes from the
    // live requests.
    EXPECT_EQ(job.module_->storage().options.copies, 2);
    EXPECT_EQ(job.module_->storage().job.end_mode, EndMode::None);
    EXPECT_EQ(job.module_->copies_route().replays_done(), 2);
}

TEST(CopiesRoute, TheSpoolKeepsEveryRequestWhole) {
    CopiesJob job(2);
    // Two different letters make a cut or a shifted piece visible in the 300 characters.
    const std::string long_text = std::string(200, 'a') + std::string(100, 'b');
    job.send({command("C12"), line("HEAD", "03"), line("IGNORED", "99"), line(long_text),
              command("RESET")});
    // The text sent with advance "99" is not printed; only a new page lies between HEAD and the
    // long line.
    const Calls copy = joined({{"eol", "eol"}, printed("HEAD"), {"control 2"}, printed(long_text)});
    EXPECT_EQ(job.printer.job(), joined({{kOpen}, copy, {"control 2"}, copy, {"close"}}));
    // The same size in both copies: the open's default font, then per copy "C12" and the
    // font at the start of each of its two lines.
    EXPECT_EQ(job.printer.count("font COURIER NEW 10 0"), 1 + 2 * 3);

    // The spool stays on disk after the module is released, and is read only then.
    job.module_.reset();
    const std::string spool = read_bytes(job.spool());
    // One record for each of the five requests sent, the ending RESET included. OPEN is not among
    // them, so HEAD is the second record and the long line the fourth.
    ASSERT_EQ(spool.size(), 5 * PrintRequest::kRecordLength);
    PrintRequest head;
    head.from_record(
        std::string_view(spool).substr(PrintRequest::kRecordLength, PrintRequest::kRecordLength));
    EXPECT_EQ(head.advance(), "03");
    EXPECT_EQ(head.text(), full_line("HEAD"));
    PrintRequest longest;
    longest.from_record(std::string_view(spool).substr(3 * PrintRequest::kRecordLength,
                                                       PrintRequest::kRecordLength));
    // The spooled text matches the full line that was printed, so storing it cut nothing off.
    EXPECT_EQ(longest.text(), full_line(long_text));
}

TEST(CopiesRoute, TenCopiesAreNineReplays) {
    CopiesJob job(10);
    job.send({line("ONLY"), command("RESET")});
    EXPECT_EQ(job.printer.count("write " + full_line("ONLY")), 10);
    EXPECT_EQ(job.printer.count("control 2"), 9);
    // All ten copies belong to a single print job, which is closed once after the last of them.
    EXPECT_EQ(job.printer.count("close"), 1);
    EXPECT_EQ(job.printer.job().back(), "close");
    EXPECT_EQ(job.module_->copies_route().replays_done(), 9);
}

TEST(CopiesRoute, StartMakesResetANewPageAndHaltEndsTheJob) {
    PrintFixture f;
    f.choose_copies(2).click(testing::kGo);
    {
        auto module = f.module();
        testing::send(*module, {command("START"), command("OPEN"), line("A"), command("RESET"),
                                line("B"), command("HALT")});
    }
    // The first and third "control 2" are the RESET inside a copy, live and then replayed; the
    // second one separates the copies.
    EXPECT_EQ(f.printer.job(), joined({{kOpen},
                                       printed("A"),
                                       {"control 2"},
                                       printed("B"),
                                       {"control 2"},
                                       printed("A"),
                                       {"control 2"},
                                       printed("B"),
                                       {"close"}}));
}

TEST(CopiesRoute, AFullDiskWhileSpoolingPrintsTheFirstCopyOnly) {
    CopiesJob job(3);
    // An older spool must never be replayed in place of this job's.
    write_bytes(job.spool(), line("STALE").to_record());
    // The second write to the spool fails, so line A is stored and line B is not. Printing must
    // carry on regardless, up to line C.
    job.files.add_fault(fail_call(FsCall::Write, 2, ENOSPC, "QEL145N"));
    job.expect_message("OUT OF DISK SPACE FOR COPIES");
    job.send({line("A"), line("B"), line("C"), command("RESET")});
    // The new page meant for the next copy still goes out, and the job is then closed with no
    // replay.
    EXPECT_EQ(job.printer.job(),
              joined({{kOpen}, printed("A"), printed("B"), printed("C"), {"control 2", "close"}}));
    job.module_.reset();
    // The older spool is neither printed nor overwritten, and the failed one leaves no file of its
    // own.
    EXPECT_EQ(read_bytes(job.spool()), line("STALE").to_record());
    EXPECT_EQ(directory_names(job.directory.path()), (std::set<std::string>{"QEL145N.DAT"}));
}

struct ReadFaultCase {
    const char* name;
    // Limited to calls on the spool, so other files are not affected.
    talvorn::testing::Fault fault;
    Calls job;
};

void PrintTo(const ReadFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class UnreadableSpool : public ::testing::TestWithParam<ReadFaultCase> {};

// Three copies are asked for in every case; the expected job shows how many were reached before
// the fault.
TEST_P(UnreadableSpool, EndsTheReplayWithTheCopiesPrintedSoFar) {
    CopiesJob job(3);
    job.files.add_fault(GetParam().fault);
    job.send({line("A"), line("B"), command("RESET")});
    EXPECT_EQ(job.printer.job(), GetParam().job);
}

// Calls count from 1, and 0 means every call. One replay takes four reads: A, B, RESET and the
// end. Read 5 is therefore the first of the second replay, which leaves two whole copies. Failing
// the first OpenRead stops even the first replay, leaving one copy.
INSTANTIATE_TEST_SUITE_P(
    Faults, UnreadableSpool,
    ::testing::Values(
        ReadFaultCase{"every read fails", fail_call(FsCall::Read, 0, EIO, "QEL145N"),
                      joined({{kOpen}, printed("A"), printed("B"), {"control 2", "close"}})},
        // Reads 1 to 3 are the records of the first replay, read 4 its end.
        ReadFaultCase{"the second replay cannot be read",
                      fail_call(FsCall::Read, 5, EIO, "QEL145N"),
                      joined({{kOpen},
                              printed("A"),
                              printed("B"),
                              {"control 2"},
                              printed("A"),
                              printed("B"),
                              {"control 2", "close"}})},
        ReadFaultCase{"the spool cannot be opened again",
                      fail_call(FsCall::OpenRead, 1, EIO, "QEL145N"),
                      joined({{kOpen}, printed("A"), printed("B"), {"control 2", "close"}})}),
    testing::case_name<ReadFaultCase>);

}  // namespace
}  // namespace talvorn::print
