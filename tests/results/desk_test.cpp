// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/results_desk.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::results {
namespace {

using testing::directory_names;
using testing::fail_call;
using testing::FaultInjectingFileSystem;
using testing::FsCall;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// The tests run the whole desk over these two inputs unless they write others first. Ann and Bo
// share club A and Cy is alone in club B, so with teams of two A can score and B cannot.
const char* const kEntries = "bib,name,club,category\n1,Ann,A,W\n2,Bo,A,W\n3,Cy,B,W\n";
// The bibs finish in the order 1, 3, 2, which differs from the order of entry, so a place cannot
// be mistaken for a bib in the results.
const char* const kRace = "0001     10 00.0\r\n0003     10 01.0\r\n0002     10 02.0\r\n";

// The desk run in a directory of its own, as the real program runs it there.
class DeskTest : public ::testing::Test {
  protected:
    // The old directory is noted before the body moves into the new one. Relative names in the
    // tests, and in the desk itself, then fall inside dir_.
    DeskTest() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        write_bytes("entries.csv", kEntries);
        write_bytes("RACE.TXT", kRace);
    }
    // The body runs before the fields are destroyed, so the process has left dir_ by the time that
    // object goes.
    ~DeskTest() override { std::filesystem::current_path(previous_); }

    int run(std::vector<std::string> words, platform::FileSystem* fs = nullptr) {
        words.insert(words.begin(), "talvorn-results");
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        auto parsed = parse_options(static_cast<int>(words.size()), argv.data());
        if (!std::holds_alternative<Options>(parsed)) {
            ADD_FAILURE() << std::get<UsageError>(parsed).message;
            return -1;
        }
        out_.str("");
        err_.str("");
        DeskServices services{
            fs != nullptr ? *fs : fs_, [this] { return drive_a_; }, out_, err_, nullptr, journals_};
        return run_results_desk(std::get<Options>(parsed), services);
    }

    TempDir dir_;
    std::filesystem::path previous_;
    platform::PosixFileSystem fs_;
    platform::DriveA drive_a_;
    std::string journals_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(DeskTest, TextToStandardOutput) {
    EXPECT_EQ(run({"--entries", "entries.csv", "RACE.TXT"}), 0);
    EXPECT_EQ(out_.str(),
              "RACE.TXT\n"
              "\n"
              "place  bib  name  club  category  category_place     time\n"
              "    1    1  Ann   A     W                      1  10:00.0\n"
              "    2    3  Cy    B     W                      2  10:01.0\n"
              "    3    2  Bo    A     W                      3  10:02.0\n"
              "\n"
              "Teams: W\n"
              "place  team               points  runners\n"
              "       A     incomplete (2 of 4)  Ann 1, Bo 3\n"
              "       B     incomplete (1 of 4)  Cy 2\n");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(DeskTest, CsvWithTeamsWritesBothFilesWhole) {
    EXPECT_EQ(run({"--entries", "entries.csv", "--teams", "2", "-o", "out.csv", "RACE.TXT"}), 0);
    EXPECT_EQ(read_bytes("out.csv"),
              "place,bib,name,club,category,category_place,time,team_place,status,note\n"
              "1,1,Ann,A,W,1,10:00.0,,,\n2,3,Cy,B,W,2,10:01.0,,,\n3,2,Bo,A,W,3,10:02.0,,,\n");
    EXPECT_EQ(read_bytes("out-teams.csv"),
              "category,place,team,club,points,scorers,runners\n"
              "W,1,A,A,4,1 3,\"Ann 1, Bo 3\"\nW,,B,B,incomplete (1 of 2),2,Cy 2\n");
    EXPECT_EQ(directory_names("."),
              (std::set<std::string>{"RACE.TXT", "entries.csv", "out-teams.csv", "out.csv"}));
}

TEST_F(DeskTest, CsvForSpreadsheetsAndTheTeamFileWheneverTeamsAreScored) {
    EXPECT_EQ(run({"--entries", "entries.csv", "--bom", "-o", "out.csv", "RACE.TXT"}), 0);
    EXPECT_EQ(read_bytes("out.csv").rfind("\xEF\xBB\xBFplace,bib,", 0), 0u);
    EXPECT_EQ(read_bytes("out-teams.csv")
                  .rfind("\xEF\xBB\xBF"
                         "category,place,",
                         0),
              0u);
    // No club column: no teams, no team file.
    write_bytes("entries.csv", "bib,name\n1,Ann\n2,Bo\n3,Cy\n");
    std::filesystem::remove("out-teams.csv");
    EXPECT_EQ(run({"--entries", "entries.csv", "-o", "out.csv", "RACE.TXT"}), 0);
    EXPECT_EQ(read_bytes("out.csv").rfind("place,bib,", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists("out-teams.csv"));
}

TEST_F(DeskTest, RaceDetailsHeadEveryOutputAndTheTitleIsTheSavedRaceName) {
    const std::vector<std::string> details = {"--date", "1 March 2026", "--venue",
                                              "Cupar",  "--distance",   "8 km"};
    for (const char* output : {"out.txt", "out.html", "out.csv"}) {
        SCOPED_TRACE(output);
        std::vector<std::string> words = {"--entries", "entries.csv", "--title", "Cupar 5",
                                          "-o",        output,        "RACE.TXT"};
        words.insert(words.end(), details.begin(), details.end());
        EXPECT_EQ(run(words), 0);
        const std::string text = read_bytes(output);
        if (std::string(output) == "out.csv") {
            EXPECT_EQ(text.find("Cupar 5"), std::string::npos);  // columns only
            continue;
        }
        EXPECT_NE(text.find("Cupar 5"), std::string::npos);
        EXPECT_NE(text.find("1 March 2026, Cupar, 8 km"), std::string::npos);
    }
    // The journals name the race saved as RACE.TXT: the newest one counts.
    std::filesystem::create_directories("state/archive");
    const std::string line = "2026-12-18T14:02:11.250+01:00 1 RACE NAME ";
    write_bytes("state/archive/race-000001-20261218-140211.journal",
                "TALVORN RACE JOURNAL 2\n" + line +
                    "\"Old Race       \" FILE \"race.txt       \" BIBS \"0001\" \"0333\" "
                    "LOCATION CURRENT\n");
    write_bytes("state/archive/race-000002-20261219-140211.journal",
                "TALVORN RACE JOURNAL 2\n" + line +
                    "\"Cupar 5 \\x26 Co  \" FILE \"RACE.TXT       \" BIBS \"0001\" \"0333\" "
                    "LOCATION CURRENT\n");
    write_bytes("state/race-current.journal",
                "TALVORN RACE JOURNAL 2\n" + line +
                    "\"Other          \" FILE \"OTHER.TXT      \" BIBS \"0001\" \"0333\" "
                    "LOCATION CURRENT\n");
    journals_ = (dir_.path() / "state").string();
    EXPECT_EQ(run({"--entries", "entries.csv", "-o", "out.html", "RACE.TXT"}), 0);
    EXPECT_NE(read_bytes("out.html").find("<h1>Cupar 5 &amp; Co</h1>"), std::string::npos);
    journals_ = (dir_.path() / "none").string();
    EXPECT_EQ(run({"--entries", "entries.csv", "-o", "out.html", "RACE.TXT"}), 0);
    EXPECT_NE(read_bytes("out.html").find("<h1>RACE.TXT</h1>"), std::string::npos);
}

TEST_F(DeskTest, ATeamSizeForACategoryNoRunnerIsInIsWarnedAbout) {
    EXPECT_EQ(run({"--entries", "entries.csv", "--teams", "W=2,SM=4", "RACE.TXT"}), 0);
    EXPECT_EQ(err_.str(),
              "talvorn-results: warning: --teams names the category \"SM\", which no runner of "
              "entries.csv is in\n");
    EXPECT_NE(out_.str().find("    1  A                       4  Ann 1, Bo 3\n"), std::string::npos)
        << out_.str();
}

TEST_F(DeskTest, AnEmptyResultsFileGivesEmptyTables) {
    write_bytes("RACE.TXT", "");
    // No --format is given, and the .html name is enough to get a page. A race without finishers
    // is no error: the exit code is 0 and the table body is empty.
    EXPECT_EQ(run({"--entries", "entries.csv", "-o", "out.html", "RACE.TXT"}), 0);
    const std::string page = read_bytes("out.html");
    EXPECT_NE(page.find("<title>RACE.TXT</title>"), std::string::npos);
    EXPECT_NE(page.find("<tbody>\n</tbody>"), std::string::npos);
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(DeskTest, ADuplicateFinishIsToldOnceInEveryPlace) {
    write_bytes("RACE.TXT", std::string(kRace) + "0003     10 03.0\r\n");
    const std::string warning = "bib 3 finished again at place 4";
    EXPECT_EQ(run({"--entries", "entries.csv", "RACE.TXT"}), 0);
    EXPECT_EQ(count_of(err_.str(), "warning: RACE.TXT: " + warning), 1u) << err_.str();
    EXPECT_EQ(count_of(out_.str(), warning), 1u) << out_.str();
    EXPECT_EQ(run({"--entries", "entries.csv", "-o", "page.html", "RACE.TXT"}), 0);
    EXPECT_EQ(count_of(read_bytes("page.html"), warning), 1u);
}

TEST_F(DeskTest, AnOversizedResultsFileIsRefusedUnread) {
    // Ten thousand places: ten times what the timer saves.
    std::string crlf;
    std::string lf;  // shorter lines: more of them fit under the size limit
    for (int place = 0; place < 10000; ++place) {
        crlf += "0001     10 00.0\r\n";
    }
    while (lf.size() + 17 < kMostResultsBytes) {
        lf += "0001     10 00.0\n";
    }
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // the whole line but the program's name
    };
    const Case cases[] = {
        {"too many bytes: refused by its size", crlf,
         "RACE.TXT: too large for the timer's results file (at most 9999 places, 179982 bytes)"},
        {"too many lines, each short", lf,
         "RACE.TXT:10000: more than 9999 places: is this the timer's results file?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes("RACE.TXT", c.text);
        EXPECT_EQ(run({"--entries", "entries.csv", "RACE.TXT"}), 1);
        EXPECT_EQ(out_.str(), "");
        EXPECT_EQ(err_.str(), "talvorn-results: " + c.message + "\n");
    }
    // Not read at all: only the entry list's reads (two: its bytes, then the end).
    write_bytes("RACE.TXT", crlf);
    FaultInjectingFileSystem counting;
    EXPECT_EQ(run({"--entries", "entries.csv", "RACE.TXT"}, &counting), 1);
    EXPECT_EQ(counting.calls(FsCall::Read), 2);
}

TEST_F(DeskTest, WithoutAResultsFileTheOnlyOneHereIsRead) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // besides entries.csv
        std::string read;                                        // the bib first read, or
        std::string message;                                     // the message
    };
    const std::string one = "0001     09 00.0\r\n";
    const std::string two = "0002     09 00.0\r\n";
    const Case cases[] = {
        {"TALVORN.TXT", {{"TALVORN.TXT", one}, {"notes.txt", "hello\n"}}, "Ann", ""},
        {"the one results file", {{"RACE.TXT", two}, {"out.txt", "place  bib\n"}}, "Bo", ""},
        {"TALVORN.TXT among several", {{"TALVORN.TXT", one}, {"RACE.TXT", two}}, "Ann", ""},
        {"an empty TALVORN.TXT", {{"TALVORN.TXT", ""}}, "", ""},
        {"several",
         {{"A.TXT", one}, {"B.TXT", two}},
         "",
         "several results files here (A.TXT, B.TXT)"},
        {"none", {{"notes.txt", "hello\n"}}, "", "no results file here: give its name"},
        {"only the working copy", {{"TEMPTV.TXT", one}}, "", "no results file here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : directory_names(".")) {
            if (name != "entries.csv") {
                std::filesystem::remove(name);
            }
        }
        for (const auto& [name, text] : c.files) {
            write_bytes(name, text);
        }
        const int status = run({"--entries", "entries.csv"});
        if (c.message.empty()) {
            EXPECT_EQ(status, 0) << err_.str();
            EXPECT_EQ(out_.str().find(c.read) != std::string::npos, true) << out_.str();
        } else {
            EXPECT_EQ(status, 1);
            const std::string message = err_.str();
            EXPECT_EQ(message.rfind("talvorn-results: " + c.message, 0), 0u) << message;
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        }
    }
}

TEST_F(DeskTest, WithoutAResultsFileTheControlRecordNamesIt) {
    auto record = [](const std::string& bibs) {
        std::string bytes = "I1" + std::string(25, ' ') + "10" + bibs;
        bytes.resize(54, ' ');
        return bytes + "01" + std::string(8, ' ');
    };
    write_bytes("TVCTL.DAT", record("RACE.TXT"));
    EXPECT_EQ(run({"--entries", "entries.csv", "-o", "a.csv"}), 0);
    EXPECT_NE(read_bytes("a.csv").find("1,1,Ann,A,W,1,10:00.0"), std::string::npos);

    // On drive A:, found as the timer finds it.
    std::filesystem::create_directory("stick");
    write_bytes("stick/RACE2.TXT", "0002     09 00.0\r\n");
    drive_a_ = platform::DriveA{dir_.path() / "stick"};
    write_bytes("TVCTL.DAT", record("A:\\RACE2.TXT"));
    EXPECT_EQ(run({"--entries", "entries.csv", "-o", "a.csv"}), 0);
    EXPECT_EQ(read_bytes("a.csv"),
              "place,bib,name,club,category,category_place,time,team_place,status,note\n"
              "1,2,Bo,A,W,1,9:00.0,,,\n,1,Ann,A,W,,,,no finish recorded,\n"
              ",3,Cy,B,W,,,,no finish recorded,\n");
}

struct BadInput {
    const char* name;
    std::string entries;  // written to entries.csv unless empty
    std::string race;     // written to RACE.TXT
    std::string control;  // written to TVCTL.DAT unless empty
    std::vector<std::string> words;
    // What must follow the program name in the message. For faults in a line it stops after the
    // line number, which leaves the wording free.
    std::string message_start;
};

TEST_F(DeskTest, BadInputGivesOneMessageAndChangesNoFile) {
    const std::vector<std::string> entries_and_race = {"--entries", "entries.csv", "RACE.TXT"};
    const std::vector<std::string> entries_only = {"--entries", "entries.csv"};
    const BadInput cases[] = {
        {"entries missing",
         "",
         kRace,
         "",
         {"--entries", "none.csv", "RACE.TXT"},
         "none.csv: cannot open"},
        {"entries a directory",
         kEntries,
         kRace,
         "",
         {"--entries", ".", "RACE.TXT"},
         ".: not a regular file"},
        {"no bib column", "name,club\nAnn,A\n", kRace, "", entries_and_race, "entries.csv:1: "},
        {"no name column", "bib,club\n1,A\n", kRace, "", entries_and_race, "entries.csv:1: "},
        {"bib not a number", "bib,name\n1,Ann\n2,Bo\nx,Cy\n", kRace, "", entries_and_race,
         "entries.csv:4: "},
        {"bib out of range", "bib,name\n9999,Ann\n", kRace, "", entries_and_race,
         "entries.csv:2: "},
        {"bib entered twice", "bib,name\n1,Ann\n1,Bo\n", kRace, "", entries_and_race,
         "entries.csv:3: "},
        {"results missing",
         kEntries,
         "",
         "",
         {"--entries", "entries.csv", "NONE.TXT"},
         "NONE.TXT: cannot open"},
        {"results line not in the form", kEntries, "0001     10 00.0\r\n0002 10 01.0\r\n", "",
         entries_and_race, "RACE.TXT:2: "},
        {"no results file here", kEntries, "", "", entries_only, "no results file here"},
        {"TVCTL.DAT without I1 and no results file", kEntries, "", std::string(64, 'x'),
         entries_only, "no results file here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("entries.csv");
        std::filesystem::remove("TVCTL.DAT");
        if (!c.entries.empty()) {
            write_bytes("entries.csv", c.entries);
        }
        std::filesystem::remove("RACE.TXT");
        if (!c.race.empty()) {
            write_bytes("RACE.TXT", c.race);
        }
        if (!c.control.empty()) {
            write_bytes("TVCTL.DAT", c.control);
        }
        write_bytes("out.csv", "OLD");
        const auto before = directory_names(".");
        std::vector<std::string> words = c.words;
        words.insert(words.end(), {"--teams", "2", "-o", "out.csv"});
        EXPECT_EQ(run(words), 1);
        EXPECT_EQ(out_.str(), "");
        const std::string message = err_.str();
        EXPECT_EQ(message.rfind("talvorn-results: " + c.message_start, 0), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(read_bytes("out.csv"), "OLD");
        EXPECT_EQ(directory_names("."), before);
    }
}

TEST_F(DeskTest, AnOutputNamedLikeAnInputIsRefused) {
    std::filesystem::create_symlink("RACE.TXT", "race-link.txt");
    const std::vector<std::string> cases[] = {
        {"--entries", "entries.csv", "-o", "RACE.TXT", "--format", "text", "RACE.TXT"},
        {"--entries", "entries.csv", "-o", "./race-link.txt", "RACE.TXT"},
        {"--entries", "entries.csv", "-o", "entries.csv", "RACE.TXT"},
        {"--entries", "r-teams.csv", "--teams", "4", "-o", "r.csv", "RACE.TXT"},
        {"--entries", "entries.csv", "--amend", "amend.csv", "-o", "amend.csv", "--format", "text",
         "RACE.TXT"},
    };
    write_bytes("r-teams.csv", kEntries);
    write_bytes("amend.csv", "1,DNF\n");
    for (const auto& words : cases) {
        SCOPED_TRACE(words[3]);
        EXPECT_EQ(run(words), 1);
        EXPECT_NE(err_.str().find("which it would replace"), std::string::npos) << err_.str();
        EXPECT_EQ(read_bytes("RACE.TXT"), kRace);
        EXPECT_EQ(read_bytes("entries.csv"), kEntries);
        EXPECT_EQ(read_bytes("r-teams.csv"), kEntries);
        EXPECT_EQ(read_bytes("amend.csv"), "1,DNF\n");
        EXPECT_FALSE(std::filesystem::exists("r.csv"));
    }
}

TEST_F(DeskTest, TheControlFileIsNeverAnOutput) {
    const std::string control = "I1" + std::string(62, ' ');
    write_bytes("TVCTL.DAT", control);
    std::filesystem::create_directory("sub");
    std::filesystem::create_symlink("../TVCTL.DAT", "sub/link.txt");
    const std::vector<std::string> cases[] = {
        {"-o", "TVCTL.DAT", "--format", "text"},
        {"-o", "./TVCTL.DAT", "--format", "csv"},
        {"-o", "tvctl.dat", "--format", "html"},
        {"-o", "sub/../TVCTL.DAT", "--format", "text"},
        {"-o", "sub/link.txt"},
        {"-o", "sub/TVCTL.DAT", "--format", "text"},  // would make one the timer takes as real
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words[1]);
        std::vector<std::string> line = {"--entries", "entries.csv", "RACE.TXT"};
        line.insert(line.end(), words.begin(), words.end());
        EXPECT_EQ(run(line), 1);
        EXPECT_NE(err_.str().find(": is the input TVCTL.DAT, which it would replace"),
                  std::string::npos)
            << err_.str();
        EXPECT_EQ(read_bytes("TVCTL.DAT"), control);
        EXPECT_FALSE(std::filesystem::exists("sub/TVCTL.DAT"));
        EXPECT_FALSE(std::filesystem::exists("tvctl.dat"));
    }
}

TEST_F(DeskTest, AFailedWriteLeavesTheOldOutputWhole) {
    // The steps of replacing a file, from making the temporary one to renaming it over the old. A
    // failure at any of them must leave the old page.
    const FsCall calls[] = {FsCall::CreateTemp, FsCall::Write, FsCall::Sync, FsCall::Close,
                            FsCall::Rename};
    for (FsCall call : calls) {
        SCOPED_TRACE(static_cast<int>(call));
        write_bytes("out.html", "OLD PAGE");
        // A new one for each round, so that no fault or call count carries over from the step
        // before.
        FaultInjectingFileSystem fs;
        fs.add_fault(fail_call(call, 1, ENOSPC, call == FsCall::CreateTemp ? "" : "out.html"));
        EXPECT_EQ(run({"--entries", "entries.csv", "-o", "out.html", "RACE.TXT"}, &fs), 1);
        EXPECT_NE(err_.str().find("No space left on device"), std::string::npos) << err_.str();
        EXPECT_EQ(read_bytes("out.html"), "OLD PAGE");
        // The temporary file has to be gone as well, even when the failure came after it was made.
        EXPECT_EQ(directory_names("."),
                  (std::set<std::string>{"RACE.TXT", "entries.csv", "out.html"}));
    }
}

TEST_F(DeskTest, ASymlinkUnderTheOutputNameIsReplacedNotFollowed) {
    write_bytes("victim.txt", "KEEP");
    // Opening out.txt for writing would go through the link and change victim.txt. A rename
    // replaces the link itself, so out.txt ends as a plain file and victim.txt keeps its text.
    std::filesystem::create_symlink("victim.txt", "out.txt");
    EXPECT_EQ(run({"--entries", "entries.csv", "-o", "out.txt", "RACE.TXT"}), 0);
    EXPECT_EQ(read_bytes("victim.txt"), "KEEP");
    EXPECT_FALSE(std::filesystem::is_symlink("out.txt"));
    EXPECT_NE(read_bytes("out.txt").find("Ann"), std::string::npos);
}

}  // namespace
}  // namespace talvorn::results
