// SPDX-License-Identifier: GPL-3.0-or-later
// Every race stays retrievable: real races run on the headless backend leave
// their journals in the archive, and --races and --export read them back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/journal_store.hpp"
#include "support/files.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "timer/archive/archive_commands.hpp"
#include "timer/journal/journal_text.hpp"
#include "timer/model/bib_grid_layout.hpp"
#include "timer/program/command_line.hpp"

namespace talvorn::testing {
namespace {

namespace fs = std::filesystem;
using screen::CellBuffer;

// The value lies 11'250 ms past a whole minute. The 20 s that the first script advances therefore
// stay within that minute, which lets the listing test expect one START text for both of that
// session's races.
constexpr std::int64_t kWallMs = 1'797'602'531'250;

// The status starts at -1, so a command line that parses to no archive request can't pass for an
// exit status of 0 or 1, the two the tests expect.
struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps the \r\n line ends and the zeros of a journal as they are. A file that can't
// be opened gives an empty string, not an error, so callers for whom that matters must check for
// it.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Every file of the state directory, by name, with its bytes.
std::map<std::string, std::string> state_files(const fs::path& directory) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        // Directories are skipped: a comparison of two such maps notices files added, removed or
        // changed in their bytes, but not a new empty directory.
        if (entry.is_regular_file()) {
            out[fs::relative(entry.path(), directory).string()] = file_text(entry.path());
        }
    }
    return out;
}

// Three races on one state directory: "Spring 5K" saved and then restarted
// (archived), "Relay" left by Escape (archived), and "XC Race" whose program
// is still timing it (unfinished).
class KeptRaces : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessSession first;
        first.services.journal_directory = journals();
        first.clock.set_wall_clock_ms(kWallMs);
        const auto bib5 = timer::grid_cell_position(5);
        auto& t = first.terminal;
        t.click(15, 27).type("Spring 5K      ").click(16, 27).type("SPRING.TXT     ");
        // The terminal calls only queue steps, and the lambda runs inside first.run(). That is why
        // the start text is taken there, at the moment the race begins, and why the session must
        // outlive the script.
        begin_race(t).then([&](const CellBuffer&) { spring_start_ = started(first); });
        // START, then SPACE at 10.0 s, bib 5, and SPACE at 20.0 s: two times and one bib, the
        // counts the listing shows for race 1.
        t.click(6, 66)
            .advance_hundredths(1000)
            .space()
            .click(bib5.line, bib5.column)
            .advance_hundredths(1000)
            .space()
            .click(24, 62)  // *Save*
            .enter()
            .click(24, 71)   // Restart ...
            .click(14, 45);  // ... without saving again
        t.click(15, 27).type("Relay          ").click(16, 27).type("RELAY.TXT      ");
        begin_race(t).click(20, 54).escape();  // Unk2, then leave: saved silently
        ASSERT_EQ(first.run(), 0);
        // Both files are read into strings now because the session is local to SetUp, while the
        // tests compare exports with these bytes later.
        spring_file_ = file_text(first.here("SPRING.TXT"));
        relay_file_ = file_text(first.here("RELAY.TXT"));
        ASSERT_FALSE(spring_file_.empty());

        HeadlessSession second;
        second.services.journal_directory = journals();
        second.clock.set_wall_clock_ms(kWallMs + 3'600'000);
        // No names are typed for this race, so it keeps the set-up screen's own, which the listing
        // shows as "XC Race" and "TALVORN.TXT".
        begin_race(second.terminal).then([&](const CellBuffer&) { xc_start_ = started(second); });
        second.terminal.click(6, 66)
            .advance_hundredths(1000)
            .space()
            .advance_hundredths(250)
            .space();
        ASSERT_FALSE(second.run().has_value());  // still timing when the script ran out
    }

    // Builds the DATE and START columns of the listing: characters 0 to 9 are the date, character
    // 10 is dropped, and 11 to 15 are hours and minutes. A text like "2026-12-18 12:00:05" becomes
    // "2026-12-18  12:00". Seconds are lost, so races begun in the same minute look alike.
    static std::string started(const HeadlessSession& session) {
        const std::string text = timer::wall_clock_text(session.clock.wall_clock_ms());
        return text.substr(0, 10) + "  " + text.substr(11, 5);
    }

    fs::path journals() const { return state_.path() / "talvorn"; }

    // Sends the words through the real command-line parser before running the command, so option
    // spelling and order are tested too. The words are views and must stay alive during the call,
    // as string literals do.
    CommandResult run(std::vector<std::string_view> words) {
        words.insert(words.begin(), "talvorn2");
        const timer::CommandLine parsed = timer::parse_command_line(words);
        EXPECT_TRUE(parsed.archive.has_value()) << parsed.error;
        CommandResult result;
        // ASSERT_TRUE can't be used in a function that returns a value, so the expectation above
        // lets execution go on. This return keeps the empty optional from being dereferenced
        // below.
        if (!parsed.archive) {
            return result;
        }
        std::ostringstream out;
        std::ostringstream err;
        const timer::ArchivePlaces places{
            .files = files_, .state_directory = journals(), .working_directory = here_.path()};
        result.status = timer::run_archive_command(*parsed.archive, places, "talvorn2", out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    TempDir state_;
    TempDir here_;  // the directory the commands are run in
    platform::PosixFileSystem files_;
    std::string spring_start_;
    std::string xc_start_;
    std::string spring_file_;
    std::string relay_file_;
};

TEST_F(KeptRaces, ListsEachRaceOnOneLineWithItsArchiveNumber) {
    const CommandResult listed = run({"--races"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Relay has no times because START and SPACE were never used in it, and two bibs because one
    // click on Unk2 records two.
    EXPECT_EQ(listed.out,
              "   RACE  DATE        START  RACE NAME        FILE SAVE NAME   TIMES  BIBS\n"
              "      1  " +
                  spring_start_ +
                  "  Spring 5K        SPRING.TXT           2     1\n"
                  "      2  " +
                  spring_start_ +
                  "  Relay            RELAY.TXT            0     2\n"
                  "current  " +
                  xc_start_ + "  XC Race          TALVORN.TXT          2     0  unfinished\n");
}

TEST_F(KeptRaces, ExportWritesTheFileTheTimersSaveWrote) {
    const CommandResult spring = run({"--export", "1"});
    EXPECT_EQ(spring.status, 0) << spring.err;
    EXPECT_EQ(spring.out, "race 1 written to SPRING.TXT (2 lines)\n");
    EXPECT_EQ(file_text(here_.path() / "SPRING.TXT"), spring_file_);

    // The other spelling of the option, with a file name given: that name replaces the one saved
    // with the race, so RELAY.TXT must not appear.
    const CommandResult relay = run({"--export=2", "copy of relay.txt"});
    EXPECT_EQ(relay.status, 0) << relay.err;
    EXPECT_EQ(file_text(here_.path() / "copy of relay.txt"), relay_file_);
    EXPECT_FALSE(fs::exists(here_.path() / "RELAY.TXT"));

    // The unfinished race, read up to the zeros its journal keeps ahead.
    ASSERT_NE(file_text(journals() / "race-current.journal").find('\0'), std::string::npos);
    const CommandResult current = run({"--export", "current"});
    EXPECT_EQ(current.status, 0) << current.err;
    // No bib was picked in this race, so both lines carry 0000. The times are 1000 hundredths
    // after START, then 250 more: 10.0 and 12.5.
    EXPECT_EQ(file_text(here_.path() / "TALVORN.TXT"), "0000     00 10.0\r\n0000     00 12.5\r\n");
}

TEST_F(KeptRaces, ExportRefusesToReplaceAFileUnlessForced) {
    const fs::path target = here_.path() / "SPRING.TXT";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the command looks at it.
    std::ofstream(target, std::ios::binary) << "race 2's file\r\n";
    const CommandResult refused = run({"--export", "1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "talvorn2: SPRING.TXT already exists; --force replaces it\n");
    EXPECT_EQ(file_text(target), "race 2's file\r\n");

    // A dangling symlink under the name is in the way too.
    fs::create_symlink(here_.path() / "nowhere", here_.path() / "LINK.TXT");
    EXPECT_EQ(run({"--export", "1", "LINK.TXT"}).status, 1);
    // fs::exists follows links, so a check made with it would take LINK.TXT for a free name, and a
    // plain write through the link would create "nowhere". Its absence shows that neither
    // happened.
    EXPECT_FALSE(fs::exists(here_.path() / "nowhere"));

    const CommandResult forced = run({"--force", "--export", "1"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(file_text(target), spring_file_);
    EXPECT_EQ(run({"--export", "1", "--force", "LINK.TXT"}).status, 0);
    EXPECT_EQ(file_text(here_.path() / "LINK.TXT"), spring_file_);
    EXPECT_FALSE(fs::exists(here_.path() / "nowhere"));  // replaced, not followed
}

TEST_F(KeptRaces, AMissingRaceOrAnUnreadableJournalIsSaidAndFails) {
    // A journal under an archive name that holds no race, and one of a newer program.
    std::ofstream(journals() / "archive" / "race-000007-20261218-120000.journal") << "junk\n";
    std::ofstream(journals() / "archive" / "race-000009-20261219-120000.journal")
        << "TALVORN RACE JOURNAL 99\n";
    // A link planted under an archive name is never read through.
    fs::create_symlink(journals() / "archive" / "race-000001-20261218-140211.journal",
                       journals() / "archive" / "race-000010-20261219-130000.journal");
    const CommandResult listed = run({"--races"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(
        listed.out.find("\n     10  2026-12-19  cannot be read: a symbolic link, not a journal\n"),
        std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\n      7  2026-12-18  cannot be read: not a race journal\n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(
        listed.out.find("\n      9  2026-12-19  cannot be read: a journal of a newer talvorn\n"),
        std::string::npos)
        << listed.out;

    const struct {
        std::string_view number;
        std::string message;
    } cases[] = {
        {"8", "talvorn2: no race 8 is kept; 'talvorn2 --races' lists the races kept\n"},
        {"7", "talvorn2: race 7 cannot be read: not a race journal ("},
        {"9", "talvorn2: race 9 cannot be read: a journal of a newer talvorn ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const CommandResult result = run({"--export", c.number, "OUT.TXT"});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
        EXPECT_FALSE(fs::exists(here_.path() / "OUT.TXT"));
    }
}

TEST_F(KeptRaces, TheCommandsTakeNoLockAndTouchNoJournal) {
    // The timer still running on the directory holds its lock.
    platform::JournalStore running(journals());
    ASSERT_EQ(running.lock_state(), platform::JournalStatus::Ok);
    // Taken after the store above was opened, so that whatever opening it does to the directory
    // isn't blamed on the commands.
    const auto before = state_files(journals());
    EXPECT_EQ(run({"--races"}).status, 0);
    EXPECT_EQ(run({"--export", "current"}).status, 0);
    EXPECT_EQ(run({"--export", "2", "--force"}).status, 0);
    EXPECT_EQ(state_files(journals()), before);
    // The lock is still the timer's.
    EXPECT_EQ(platform::JournalStore(journals()).lock_state(),
              platform::JournalStatus::AlreadyRunning);
}

// A suite of its own, since GoogleTest doesn't allow TEST and TEST_F under one suite name, and the
// fixture would fill the state directory with races first.
TEST(KeptRacesEmpty, NoStateDirectoryFailsAndAnEmptyOneSaysSo) {
    TempDir here;
    platform::PosixFileSystem files;
    // A request left at its defaults asks for the list of races, as --races does.
    const timer::ArchiveRequest list;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(
        timer::run_archive_command(list, {files, std::nullopt, here.path()}, "talvorn2", out, err),
        1);
    EXPECT_EQ(
        err.str(),
        "talvorn2: no state directory: neither XDG_STATE_HOME nor HOME is an absolute path\n");
    out.str("");
    // The "talvorn" directory is never created here: a state directory that is known but doesn't
    // exist counts as holding no races and succeeds, while having no directory at all, the nullopt
    // above, fails with 1.
    EXPECT_EQ(timer::run_archive_command(list, {files, here.path() / "talvorn", here.path()},
                                         "talvorn2", out, err),
              0);
    EXPECT_EQ(out.str(), "No races are kept in " + (here.path() / "talvorn").string() + ".\n");
}

TEST_F(KeptRaces, ExportJournalCopiesARacesJournalAsItIsAndReplacesOnlyWithForce) {
    fs::path spring_journal;
    for (const auto& entry : fs::directory_iterator(journals() / "archive")) {
        if (entry.path().filename().string().starts_with("race-000001-")) {
            spring_journal = entry.path();
        }
    }
    ASSERT_FALSE(spring_journal.empty());
    const CommandResult spring = run({"--export-journal", "1", "SPRING.journal"});
    EXPECT_EQ(spring.status, 0) << spring.err;
    EXPECT_EQ(file_text(here_.path() / "SPRING.journal"), file_text(spring_journal));
    EXPECT_NE(spring.out.find("race 1's journal written to SPRING.journal ("), std::string::npos)
        << spring.out;

    // The unfinished race: its text, without the zeros kept for appends.
    const CommandResult current = run({"SPRING.journal", "--export-journal", "current", "--force"});
    EXPECT_EQ(current.status, 0) << current.err;
    std::string unfinished = file_text(journals() / "race-current.journal");
    unfinished.resize(unfinished.find('\0'));
    EXPECT_EQ(file_text(here_.path() / "SPRING.journal"), unfinished);

    const CommandResult refused = run({"--export-journal", "1", "SPRING.journal"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "talvorn2: SPRING.journal already exists; --force replaces it\n");
    EXPECT_EQ(file_text(here_.path() / "SPRING.journal"), unfinished);

    const CommandResult missing = run({"--export-journal", "42", "X.journal"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no race 42 is kept"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(here_.path() / "X.journal"));
}

TEST(ExportJournalCommandLine, NeedsOneFileAndGoesAlone) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"talvorn2", "--export-journal", "3"}, "needs the FILE to write"},
        {{"talvorn2", "--export-journal", "3", "a", "b"}, "writes one FILE"},
        {{"talvorn2", "--export-journal", "x", "a"}, "race number 'x'"},
        {{"talvorn2", "--export-journal", "3", "a", "--repair"}, "goes alone"},
        {{"talvorn2", "--export-journal", "3", "--export", "3", "a"}, "goes alone"},
        {{"talvorn2", "--export-journal"}, "'--export-journal' needs a race number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const timer::CommandLine result = timer::parse_command_line(c.arguments);
        EXPECT_EQ(result.action, timer::CommandLineAction::BadUsage);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    }
    // "--exp" is still --export, as before there was an --export-journal.
    const timer::CommandLine short_form =
        timer::parse_command_line(std::vector<std::string_view>{"talvorn2", "--exp", "3"});
    ASSERT_EQ(short_form.action, timer::CommandLineAction::Archive) << short_form.error;
    EXPECT_EQ(short_form.archive->kind, timer::ArchiveRequest::Kind::ExportRace);
    const timer::CommandLine full = timer::parse_command_line(
        std::vector<std::string_view>{"talvorn2", "--export-journal=3", "--force", "J"});
    ASSERT_EQ(full.action, timer::CommandLineAction::Archive) << full.error;
    EXPECT_EQ(full.archive->kind, timer::ArchiveRequest::Kind::ExportJournal);
    EXPECT_EQ(full.archive->race, 3);
    EXPECT_EQ(full.archive->file, "J");
    EXPECT_TRUE(full.archive->force);
}

}  // namespace
}  // namespace talvorn::testing
