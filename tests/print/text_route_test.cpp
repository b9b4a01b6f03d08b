// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "print/print_files.hpp"
#include "print/text_route.hpp"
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
using testing::line;
using testing::PrintFixture;

// The text route alone, writing "GEREPORT.TXT" in the working directory.
struct TextJob : PrintFixture {
    // Declared before route and so destroyed after it. The route keeps looking at this object: a
    // test that changes end_mode here between requests changes how the next ones are handled.
    PrintStorage storage;
    std::unique_ptr<TextRoute> route;

    // Fills in by hand the choices that the TextRouteJob tests make through the dialog, and does
    // so before the route is built on the storage.
    explicit TextJob(bool plain_text = false) {
        storage.options.save_as_text = true;
        storage.job.options_chosen = true;
        storage.job.plain_text = plain_text;
        route = std::make_unique<TextRoute>(files, screen, directory.path(), storage);
    }
    // Passes the requests on in order. A test may call this several times for one job, as the
    // route keeps its open file from one call to the next.
    void handle(std::vector<PrintRequest> requests) {
        for (const PrintRequest& request : requests) {
            route->handle(request);
        }
    }
    std::filesystem::path file() const { return directory.path() / "GEREPORT.TXT"; }
};

struct TextCase {
    const char* name;
    bool plain_text;
    std::vector<PrintRequest> requests;  // "RESET" follows
    // The exact bytes, CR LF included. An empty string still means that the file is there, since
    // the directory listing is checked as well.
    std::string file;
};

// GoogleTest finds this overload through the type's namespace and uses it to show the parameter;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class TextFile : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFile, HoldsTheseLines) {
    TextJob job(GetParam().plain_text);
    job.handle(GetParam().requests);
    // The job has to end before the file can be read under its own name, so the closing RESET is
    // sent here and not repeated in the rows.
    job.handle({command("RESET")});
    EXPECT_FALSE(job.route->file_open());
    EXPECT_EQ(read_bytes(job.file()), GetParam().file);
    // The one name in the directory also shows that no working file was left beside the result.
    EXPECT_EQ(directory_names(job.directory.path()), (std::set<std::string>{"GEREPORT.TXT"}));
}

// Starts from a line and then sets the command, which gives a request with both a word and a text.
// The rows use it to show that text under a command word stays out of the file.
PrintRequest worded(std::string_view word, std::string_view text) {
    PrintRequest request = line(text);
    request.set_command(word);
    return request;
}

// 0x9F is 159, just below the range that plain text blanks; 0xA0 and 0xFF are its ends, 160 and
// 255. The six characters from 0xA0 on turn into six blanks, and the z after them keeps those
// blanks from being dropped as trailing ones.
const std::string kHighCharacters =
    "a\x9f\xa0\xb3\xc4\xdf\xe0\xff"
    "z";

// Empty lines come before the text: advance 03 gives two bare line ends and then THREE. Advance 99
// leaves out the text as well, so the file is empty. A line of nothing but trailing blanks or no
// text still gets its own CR LF.
INSTANTIATE_TEST_SUITE_P(
    Lines, TextFile,
    ::testing::Values(
        TextCase{"advance 01 is the line", false, {line("ONE", "01")}, "ONE\r\n"},
        TextCase{"advance 03 leaves two empty lines first",
                 false,
                 {line("THREE", "03")},
                 "\r\n\r\nTHREE\r\n"},
        TextCase{"advance 99 writes nothing", false, {line("PAGE", "99")}, ""},
        TextCase{"advance 00 is the line only", false, {line("ZERO", "00")}, "ZERO\r\n"},
        TextCase{"a blank advance is the line only", false, {line("BLANK", "  ")}, "BLANK\r\n"},
        TextCase{"a line of 150 characters keeps its first 136",
                 false,
                 {line(std::string(150, 'x'))},
                 std::string(136, 'x') + "\r\n"},
        TextCase{
            "trailing blanks are not stored", false, {line("A  B    "), line("")}, "A  B\r\n\r\n"},
        TextCase{"plain text blanks 160 to 255", true, {line(kHighCharacters)}, "a\x9f      z\r\n"},
        TextCase{"a text file otherwise keeps them",
                 false,
                 {line(kHighCharacters)},
                 kHighCharacters + "\r\n"},
        TextCase{"commands write nothing",
                 false,
                 {command("C12"), command("BOLD"),
                  worded("FONT",
                         "\x00\x05"
                         "ARIAL"),
                  worded("XYZ", "WORDS"), command("OPEN"), line("LAST")},
                 "LAST\r\n"}),
    testing::case_name<TextCase>);

TEST(TextRoute, ResetAfterStartLeavesTheFileOpenAndHaltClosesIt) {
    TextJob job;
    // Under MultiReport a RESET separates reports without ending the job, so FIRST and SECOND
    // gather in one file.
    job.storage.job.end_mode = EndMode::MultiReport;
    job.handle({line("FIRST"), command("RESET"), line("SECOND")});
    EXPECT_TRUE(job.route->file_open());
    // While the job is open, its text is not yet to be found under the final name; the file
    // appears there at the close.
    EXPECT_FALSE(std::filesystem::exists(job.file()));
    // The mode is changed under the running route, and the HALT that follows is then handled as
    // the end of the job.
    job.storage.job.end_mode = EndMode::Halt;
    job.handle({command("HALT")});
    EXPECT_FALSE(job.route->file_open());
    EXPECT_EQ(read_bytes(job.file()), "FIRST\r\nSECOND\r\n");
}

TEST(TextRoute, ReleasingTheModuleClosesTheFile) {
    TextJob job;
    job.handle({line("KEPT")});
    // No RESET was sent, so destroying the route is what has to finish the file and put it in
    // place.
    job.route.reset();
    EXPECT_EQ(read_bytes(job.file()), "KEPT\r\n");
}

TEST(TextRoute, AnOldFileIsReplacedWhole) {
    TextJob job;
    // Longer than the new text on purpose: writing over the start of the old file would leave its
    // tail behind NEW.
    write_bytes(job.file(), "OLD CONTENTS THAT ARE LONGER\r\n");
    job.handle({line("NEW"), command("RESET")});
    EXPECT_EQ(read_bytes(job.file()), "NEW\r\n");
}

struct SpaceCase {
    const char* name;
    int error;
    const char* line1;  // what the operator is told
    const char* line2;
};

void PrintTo(const SpaceCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedTextWrite : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(FailedTextWrite, KeepsTheOldFileAndIsToldOnce) {
    TextJob job;
    write_bytes(job.file(), "OLD\r\n");
    job.files.add_fault(fail_call(FsCall::Write, 2, GetParam().error, "GEREPORT"));
    job.expect_message(GetParam().line1, GetParam().line2);
    job.handle({line("ONE"), line("TWO", "03"), line("THREE"), command("RESET")});
    job.route.reset();
    EXPECT_EQ(read_bytes(job.file()), "OLD\r\n");
    EXPECT_EQ(directory_names(job.directory.path()), (std::set<std::string>{"GEREPORT.TXT"}));
    EXPECT_TRUE(job.terminal.script_done());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailedTextWrite,
    ::testing::Values(SpaceCase{"disk full", ENOSPC, "OUT OF DISK SPACE FOR COPIES", ""},
                      SpaceCase{"quota", EDQUOT, "OUT OF DISK SPACE FOR COPIES", ""},
                      SpaceCase{"file too large", EFBIG, "OUT OF DISK SPACE FOR COPIES", ""},
                      SpaceCase{"input output error", EIO, "FILE SAVE FAILED",
                                "CHECK THE FILE NAME AND THE DISK"}),
    testing::case_name<SpaceCase>);

TEST(TextRoute, AFullDiskAtCloseIsToldToo) {
    TextJob job;
    // The writes succeed here and the lack of space shows at the sync, when RESET closes the file.
    // The message is due then too, and no file may appear under the name.
    job.files.add_fault(fail_call(FsCall::Sync, 1, ENOSPC, "GEREPORT"));
    job.expect_message("OUT OF DISK SPACE FOR COPIES");
    job.handle({line("ONE"), command("RESET")});
    EXPECT_FALSE(std::filesystem::exists(job.file()));
    EXPECT_TRUE(job.terminal.script_done());
}

// A folder the report cannot be written in (read-only, not this user's): told
// once as a failed save is, and logged with the file and the reason.
TEST(TextRoute, AFileThatCannotBeMadeIsToldOnceAndLogged) {
    TextJob job;
    const std::filesystem::path log = job.directory.path() / "state" / "talvorn.log";
    job.route =
        std::make_unique<TextRoute>(job.files, job.screen, job.directory.path(), job.storage, log);
    job.files.add_fault(fail_call(FsCall::CreateTemp, 0, EROFS, "GEREPORT"));
    job.expect_message("FILE SAVE FAILED", "CHECK THE FILE NAME AND THE DISK");
    job.handle({line("ONE"), line("TWO"), line("THREE"), command("RESET")});
    EXPECT_FALSE(std::filesystem::exists(job.file()));
    EXPECT_TRUE(job.terminal.script_done());
    const std::string logged = read_bytes(log);
    EXPECT_NE(logged.find("report text file: create"), std::string::npos) << logged;
    EXPECT_NE(logged.find("GEREPORT.TXT"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Read-only file system"), std::string::npos) << logged;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
}

TEST(PrintFiles, WhatCountsAsOutOfSpace) {
    using platform::FileStatus;
    // 22 and 24 count without any system error beside them. For 30 the error decides: EDQUOT is
    // lack of space, EIO is not.
    EXPECT_TRUE(is_out_of_space(FileStatus("22")));
    EXPECT_TRUE(is_out_of_space(FileStatus("24")));
    EXPECT_TRUE(is_out_of_space(FileStatus("34", ENOSPC)));
    EXPECT_TRUE(is_out_of_space(FileStatus("30", EDQUOT)));
    EXPECT_FALSE(is_out_of_space(FileStatus("00")));
    EXPECT_FALSE(is_out_of_space(FileStatus("30", EIO)));
    EXPECT_FALSE(is_out_of_space(FileStatus("37", EACCES)));
    EXPECT_FALSE(is_out_of_space(FileStatus("42")));
}

TEST(PrintFiles, ANameIsUsedAsTypedInTheWorkingDirectory) {
    // The names come padded with blanks to 16 characters, and the padding is dropped. A
    // subdirectory is kept below the working directory, while a name that starts with a slash is
    // used without it.
    EXPECT_EQ(file_in("/race", "GEREPORT.TXT    "), std::filesystem::path("/race/GEREPORT.TXT"));
    EXPECT_EQ(file_in("/race", "sub/R.TXT       "), std::filesystem::path("/race/sub/R.TXT"));
    EXPECT_EQ(file_in("/race", "/tmp/R.TXT      "), std::filesystem::path("/tmp/R.TXT"));
}

// --- through the module and its dialog ---

TEST(TextRouteJob, ATypedNameIsWrittenInTheWorkingDirectory) {
    PrintFixture f;
    f.click(testing::kSaveAsTextNo).click(testing::kSaveAsTextYes);
    f.terminal.type("RACE1.TXT").key(screen::KeyName::Delete).key(screen::KeyName::Delete);
    f.terminal.key(screen::KeyName::Delete).enter();
    f.click(testing::kGo);
    {
        auto module = f.module();
        testing::send(*module,
                      {command("OPEN"), line("HEAD", "02"), line("ROW"), command("RESET")});
    }
    EXPECT_EQ(read_bytes(f.directory.path() / "RACE1.TXT"), "\r\nHEAD\r\nROW\r\n");
    EXPECT_TRUE(f.printer.calls.empty());
}

// The report's name obeys the file save name's rule, and is never the race's
// results file: each is refused with the set-up screen's words, the field opens
// again, and a good name then goes through.
struct RefusedReportName {
    const char* name;
    const char* typed;
    const char* line1;
    const char* line2;
};

void PrintTo(const RefusedReportName& c, std::ostream* out) {
    *out << c.name;
}

class ReportFileName : public ::testing::TestWithParam<RefusedReportName> {};

TEST_P(ReportFileName, IsRefusedAndTypedAgain) {
    const RefusedReportName& c = GetParam();
    PrintFixture f;
    std::filesystem::create_directory(f.directory.path() / "sub");
    write_bytes(f.directory.path() / "TALVORN.TXT", "RESULTS\r\n");
    write_bytes(f.directory.path() / "TVCTL.DAT", std::string(64, 'C'));
    const auto clear_field = [&f] {
        for (int i = 0; i < 16; ++i) {
            f.terminal.key(screen::KeyName::Delete);
        }
    };
    f.click(testing::kSaveAsTextYes);
    clear_field();
    f.terminal.type(c.typed).enter();
    f.expect_message(c.line1, c.line2);
    clear_field();
    f.terminal.type("RACE1.TXT").enter();
    f.click(testing::kGo);
    {
        auto module = f.module();
        module->set_results_file_name("TALVORN.TXT");
        testing::send(*module, {command("OPEN"), line("ROW"), command("RESET")});
    }
    EXPECT_EQ(read_bytes(f.directory.path() / "RACE1.TXT"), "ROW\r\n");
    EXPECT_EQ(read_bytes(f.directory.path() / "TALVORN.TXT"), "RESULTS\r\n");
    EXPECT_EQ(read_bytes(f.directory.path() / "TVCTL.DAT"), std::string(64, 'C'));
    EXPECT_TRUE(directory_names(f.directory.path() / "sub").empty());
}

constexpr const char* kNoFolders = "NO FOLDERS IN THE FILE SAVE NAME";
constexpr const char* kCurrentDirectory = "THE FILE GOES IN THE CURRENT DIRECTORY";

INSTANTIATE_TEST_SUITE_P(
    Names, ReportFileName,
    ::testing::Values(
        RefusedReportName{"TheResultsFile", "TALVORN.TXT",
                          "RESULTS AND REPORT NEED NAMES OF THEIR OWN",
                          "CHOOSE ANOTHER FILE SAVE NAME"},
        RefusedReportName{"TheResultsFileInAnotherCase", "talvorn.txt",
                          "RESULTS AND REPORT NEED NAMES OF THEIR OWN",
                          "CHOOSE ANOTHER FILE SAVE NAME"},
        RefusedReportName{"TheControlFile", "TVCTL.DAT", "FILE NAME IS RESERVED",
                          "CHOOSE ANOTHER FILE SAVE NAME"},
        RefusedReportName{"ASubFolder", "sub/RACE1.TXT", kNoFolders, kCurrentDirectory},
        RefusedReportName{"TheFolderAbove", "../up.txt", kNoFolders, kCurrentDirectory},
        RefusedReportName{"AnAbsolutePath", "/tmp/up.txt", kNoFolders, kCurrentDirectory},
        RefusedReportName{"ThisFolder", ".", kNoFolders, kCurrentDirectory}),
    testing::case_name<RefusedReportName>);

TEST(TextRouteJob, WWritesPlainTextToWebTxt) {
    PrintFixture f;
    {
        auto module = f.module();
        // No click or name is scripted: the word W alone picks WEB.TXT and plain text.
        testing::send(*module, {command("W"), line(kHighCharacters), command("C12"),
                                line("\xb3 BOX \xb3"), command("RESET")});
    }
    // Blanking comes before trimming. The 0xB3 on the left of BOX becomes a blank and stays,
    // giving two in front; the one on the right becomes a trailing blank and goes.
    EXPECT_EQ(read_bytes(f.directory.path() / "WEB.TXT"), "a\x9f      z\r\n  BOX\r\n");
}

TEST(TextRouteJob, SaveAsTextKeepsHighCharacters) {
    PrintFixture f;
    f.save_as_text().click(testing::kGo);
    {
        auto module = f.module();
        // All three characters lie in the range that plain text blanks, so they would vanish if
        // saving as text turned plain text on.
        testing::send(*module, {command("OPEN"), line("\xda\xc4\xbf"), command("RESET")});
    }
    EXPECT_EQ(read_bytes(f.directory.path() / "GEREPORT.TXT"), "\xda\xc4\xbf\r\n");
}

}  // namespace
}  // namespace talvorn::print
