// SPDX-License-Identifier: GPL-3.0-or-later
// `--check [N]` and `--export N FILE --repair` on a state directory holding
// real races, one of them with a slip.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "support/files.hpp"
#include "support/journal_writer.hpp"
#include "support/paths.hpp"
#include "support/race_log.hpp"
#include "support/slip_simulator.hpp"
#include "timer/archive/archive_commands.hpp"
#include "timer/archive/check_command.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/files/results_file.hpp"
#include "timer/model/text_forms.hpp"
#include "timer/program/command_line.hpp"

namespace talvorn::timer {
namespace {

namespace fs = std::filesystem;
using testing::Slip;

// Runs archive commands against a temporary state directory and checks their exit status, text and
// exported files. The fixture simulates one race log twice, as sound race 1 and as race 2 with one
// slip, and stores both as archived journals. Its run() sends words through the command line
// parser into run_archive_command and gathers the result in an Outcome, whose status of -1 remains
// if no archive command was parsed. The last test needs no files and checks the parser alone.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in binary mode so that the CR LF line ends reach the comparison unchanged. A file that
// cannot be opened gives an empty string, which then fails the comparison with the expected text.
std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The race's journal as the program writes it; `restarted`: the operator
// ended it with Restart, as every race of a run but the last ends.
std::string journal_of(const testing::SimulatedRace& race, bool restarted = false) {
    testing::JournalWriter writer;
    writer.race(race.streams);
    if (restarted) {
        writer.at(race.streams.bibs.back().stamp_us + 30'000'000, Restart{});
    }
    return writer.text();
}

// Builds the expected results file from the true places. The last line ends in CR LF too, so the
// comparison also covers the end of the file.
std::string file_of(const std::vector<FinishSlot>& places) {
    std::string out;
    for (const FinishSlot& slot : places) {
        out += results_line(slot) + "\r\n";
    }
    return out;
}

class CheckCommand : public ::testing::Test {
  protected:
    // Both races use the same log and the same simulation settings, so the slip is the only
    // difference asked for. The archive directory has to exist before the journals are written,
    // because opening an output stream creates no directories.
    void SetUp() override {
        log_ = testing::read_race_log(testing::source_dir() /
                                      "tests/fixtures/races/giffordtown-2025.tsv");
        sound_ = testing::simulate_race(log_, {2.0, 0.3, 4}, {});
        slipped_ = testing::simulate_race(log_, {2.0, 0.3, 4}, {{Slip::MissedSpace, 40}});
        fs::create_directories(state() / "archive");
        // The digits after "race-" are the number a command asks for: 000001 is found as race 1.
        write(state() / "archive/race-000001-20261218-140000.journal", journal_of(sound_));
        write(state() / "archive/race-000002-20261218-150000.journal", journal_of(slipped_));
    }
    fs::path state() const { return dir_.path() / "state"; }
    // The temporary stream closes at the end of the statement, so the text has left its buffer
    // before a command reads the file. An existing file is replaced.
    void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Takes the words after the program name. The parse is checked with EXPECT because ASSERT
    // cannot be used in a function that returns a value; hence the separate return before the
    // archive request is dereferenced.
    Outcome run(std::vector<std::string_view> words) {
        words.insert(words.begin(), "talvorn2");
        const CommandLine parsed = parse_command_line(words);
        EXPECT_EQ(parsed.action, CommandLineAction::Archive) << parsed.error;
        Outcome r;
        if (!parsed.archive) {
            return r;
        }
        platform::PosixFileSystem files;
        std::ostringstream out;
        std::ostringstream err;
        // Export names are relative to the last directory given here, so FIXED.TXT lands beside
        // the state directory and not inside it.
        r.status = run_archive_command(*parsed.archive, {files, state(), dir_.path()}, "talvorn2",
                                       out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    testing::TempDir dir_;
    std::vector<testing::LoggedFinish> log_;
    testing::SimulatedRace sound_;
    testing::SimulatedRace slipped_;
};

TEST_F(CheckCommand, ASoundRaceSaysNoFindingAndASlippedOneNamesThePlace) {
    const Outcome sound = run({"--check", "1"});
    EXPECT_EQ(sound.status, kCheckSoundStatus) << sound.err;
    EXPECT_EQ(sound.out, "no finding\n");
    const Outcome slipped = run({"--check", "2"});
    EXPECT_EQ(slipped.status, kCheckFindingsStatus) << slipped.err;
    // The results file's line 41 holds the bib of the runner whose SPACE was
    // missed and the next runner's time.
    const std::string headline =
        "place 41: missing time (bib " + bib_digits(slipped_.truth[40].bib) + ", " +
        clock_form(slipped_.truth[41].minutes, slipped_.truth[41].seconds_tenths) +
        " there), sure\n    lag ";
    EXPECT_EQ(slipped.out.rfind(headline, 0), 0u) << slipped.out;
    // One finding; every line of it within 80 characters.
    std::istringstream lines(slipped.out);
    int places = 0;
    for (std::string line; std::getline(lines, line);) {
        places += line.rfind("place ", 0) == 0 ? 1 : 0;
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_EQ(places, 1) << slipped.out;
}

TEST_F(CheckCommand, WithoutANumberTheUnfinishedRaceElseTheLatest) {
    EXPECT_EQ(run({"--check"}).status, kCheckFindingsStatus);  // race 2, the latest
    // Race 2 is still the latest in the archive, so the change from findings to sound shows that
    // the unfinished race is preferred.
    write(state() / "race-current.journal", journal_of(sound_));
    const Outcome current = run({"--check"});
    EXPECT_EQ(current.status, kCheckSoundStatus) << current.err;
    EXPECT_EQ(run({"--check", "current"}).status, kCheckSoundStatus);
}

TEST_F(CheckCommand, AnUnreadableOrMissingRaceFailsWithStatusOne) {
    write(state() / "archive/race-000003-20261218-160000.journal", "not a journal\n");
    const Outcome unreadable = run({"--check", "3"});
    // An unreadable race and a missing one share this status; only the message tells them apart.
    EXPECT_EQ(unreadable.status, kCheckUnreadableStatus);
    EXPECT_NE(unreadable.err.find("race 3 cannot be read"), std::string::npos) << unreadable.err;
    const Outcome missing = run({"--check", "9"});
    EXPECT_EQ(missing.status, kCheckUnreadableStatus);
    EXPECT_NE(missing.err.find("no race 9 is kept"), std::string::npos) << missing.err;
}

TEST_F(CheckCommand, RepairWritesTheProposedEditsAndPlainExportStaysAsItWas) {
    const Outcome repaired = run({"--export", "2", "--repair", "FIXED.TXT"});
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_NE(repaired.out.find("1 repair)"), std::string::npos) << repaired.out;
    // Place 41 has its bib and no time; every later time is back with its runner.
    const std::string fixed = text_of(dir_.path() / "FIXED.TXT");
    EXPECT_EQ(fixed, file_of(slipped_.truth));
    EXPECT_NE(fixed.find(results_line(slipped_.truth[40]) + "\r\n"), std::string::npos);
    // The first four characters are cut off so that the comparison sees just the blank time.
    EXPECT_EQ(results_line(slipped_.truth[40]).substr(4), "     00 00.0");

    const Outcome plain = run({"--export", "2", "AS-IS.TXT"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(text_of(dir_.path() / "AS-IS.TXT"), fixed);
    const Outcome sound = run({"--export", "1", "--repair", "SOUND.TXT"});
    ASSERT_EQ(sound.status, 0) << sound.err;
    // Repairing a race without findings must leave its places as they were.
    EXPECT_EQ(text_of(dir_.path() / "SOUND.TXT"), file_of(sound_.truth));
}

TEST_F(CheckCommand, ARaceEndedWithRestartIsCheckedAndRepairedFromItsOwnJournal) {
    write(state() / "archive/race-000003-20261218-160000.journal", journal_of(sound_, true));
    write(state() / "archive/race-000004-20261218-170000.journal", journal_of(slipped_, true));
    const Outcome sound = run({"--check", "3"});
    EXPECT_EQ(sound.status, kCheckSoundStatus) << sound.err;
    EXPECT_EQ(sound.out, "no finding\n");
    const Outcome slipped = run({"--check", "4"});
    EXPECT_EQ(slipped.status, kCheckFindingsStatus) << slipped.err;
    EXPECT_EQ(slipped.out.rfind("place 41: missing time (", 0), 0u) << slipped.out;
    const Outcome repaired = run({"--export", "4", "--repair", "FIXED.TXT"});
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_NE(repaired.out.find("1 repair)"), std::string::npos) << repaired.out;
    EXPECT_EQ(text_of(dir_.path() / "FIXED.TXT"), file_of(slipped_.truth));
}

TEST_F(CheckCommand, StreamsThatDoNotBelongTogetherAreSaidInOneLineAndNotRepaired) {
    // The times of one race beside the clicks of another: the check finds
    // the lists parting all along, more than an operator's slips explain.
    const auto other_log =
        testing::read_race_log(testing::source_dir() / "tests/fixtures/races/cupar-5-2026.tsv");
    testing::SimulatedRace mixed = sound_;
    mixed.streams.bibs = testing::simulate_race(other_log, {2.0, 0.3, 4}, {}).streams.bibs;
    mixed.streams.bibs.resize(std::min(mixed.streams.bibs.size(), mixed.streams.times.size()));
    // Its first click 2 s after the first SPACE, as an operator's would be.
    const std::int64_t shift =
        mixed.streams.times.front().stamp_us + 2'000'000 - mixed.streams.bibs.front().stamp_us;
    for (StreamBib& b : mixed.streams.bibs) {
        b.stamp_us += shift;
    }
    write(state() / "archive/race-000003-20261218-160000.journal", journal_of(mixed));
    const Outcome cascade = run({"--check", "3"});
    EXPECT_EQ(cascade.status, kCheckFindingsStatus) << cascade.err;
    const std::string prefix = "times and bibs part at ";
    const std::string suffix = " places, more than slips explain: nothing repaired\n";
    ASSERT_EQ(cascade.out.rfind(prefix, 0), 0u) << cascade.out;
    ASSERT_GT(cascade.out.size(), prefix.size() + suffix.size());
    EXPECT_EQ(cascade.out.substr(cascade.out.size() - suffix.size()), suffix) << cascade.out;
    EXPECT_LE(cascade.out.size(), 81u);  // one line of at most 80
    const Outcome repaired = run({"--export", "3", "--repair", "MIXED.TXT"});
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    const Outcome plain = run({"--export", "3", "AS-IS.TXT"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(text_of(dir_.path() / "MIXED.TXT"), text_of(dir_.path() / "AS-IS.TXT"));
}

TEST(CheckCommandListing, AFindingsOtherPlacesStandBelowItsEvidence) {
    struct Case {
        std::vector<int> other_places;
        std::string below;  // after the evidence's own lines
    };
    const Case kCases[] = {
        {{}, ""},
        {{25}, "\n    or at place 25 instead"},
        {{25, 27}, "\n    or at place 25 or 27 instead"},
        {{18, 25, 27}, "\n    or at place 18, 25 or 27 instead"},
    };
    for (const Case& c : kCases) {
        Finding f;
        f.kind = SlipKind::ExtraTime;
        f.place = 32;
        f.support = 3.5;
        f.other_places = c.other_places;
        EXPECT_EQ(evidence_of(f), finding_evidence(f) + c.below);
    }
}

TEST(CheckCommandLine, CheckAndRepairInTheirFormsAndTheirMistakes) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string complaint;  // "" when the command line is good
    };
    // A repeated option has its own complaint, while two different ones that do not combine are
    // told that the first goes alone.
    const Case cases[] = {
        {{"talvorn2", "--check"}, ""},
        {{"talvorn2", "--check", "4"}, ""},
        {{"talvorn2", "--check", "current"}, ""},
        {{"talvorn2", "--export", "4", "--repair", "F.TXT"}, ""},
        {{"talvorn2", "--check", "4", "5"}, "unexpected argument '5' (--check takes one race)"},
        {{"talvorn2", "--check", "x"},
         "race number 'x' is not a number as --races shows it, nor 'current'"},
        {{"talvorn2", "--check", "--repair"}, "option '--check' goes alone"},
        {{"talvorn2", "--repair"}, "option '--repair' goes with '--export N'"},
        {{"talvorn2", "--races", "--repair"}, "option '--races' goes alone"},
        {{"talvorn2", "--check", "--check"}, "option '--check' given twice"},
    };
    for (const Case& c : cases) {
        const CommandLine result = parse_command_line(c.arguments);
        if (c.complaint.empty()) {
            EXPECT_EQ(result.action, CommandLineAction::Archive) << result.error;
            continue;
        }
        EXPECT_EQ(result.action, CommandLineAction::BadUsage) << c.complaint;
        // Searches for the complaint instead of comparing, since the error text may hold more
        // around it.
        EXPECT_NE(result.error.find(c.complaint), std::string::npos) << result.error;
    }
    const CommandLine check = parse_command_line(std::vector<std::string_view>{"t", "--check"});
    ASSERT_TRUE(check.archive);
    // Without a race number the request is marked as latest, and the choice of race is left to the
    // command.
    EXPECT_TRUE(check.archive->latest);
    const CommandLine repair = parse_command_line(
        std::vector<std::string_view>{"t", "--export", "4", "--repair", "F.TXT"});
    ASSERT_TRUE(repair.archive);
    EXPECT_TRUE(repair.archive->repair);
    EXPECT_EQ(repair.archive->file, "F.TXT");
}

}  // namespace
}  // namespace talvorn::timer
