// SPDX-License-Identifier: GPL-3.0-or-later
// The watch mode of the real program: each replacement of the results file by
// rename, as the timer saves it, rewrites the page; SIGTERM and SIGINT end it
// with the page whole. Every wait is on inotify events or the program's
// messages, bounded, never on time alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <filesystem>

#include "support/files.hpp"
#include "support/paths.hpp"
#include "support/spawned_program.hpp"

namespace talvorn::results {
namespace {

using testing::directory_names;
using testing::read_bytes;
using testing::RenameWatch;
using testing::TempDir;
using testing::write_bytes;

// The longest a single wait may take. A passing test waits only until its event arrives.
constexpr auto kLimit = std::chrono::seconds(20);

// The results program with its standard error on a pipe.
class Program : public testing::SpawnedProgram {
  public:
    explicit Program(std::vector<std::string> words)
        : SpawnedProgram(TALVORN_RESULTS_BINARY, std::move(words)) {
        EXPECT_TRUE(started());
    }
};

const char* const kEntries =
    "bib,name,club\n1,Runner One,A\n2,Runner Two,A\n3,Runner Three,B\n"
    "4,Runner Four,B\n5,Runner Five,A\n6,Runner Six,B\n";

// Bib n finishes at 1n minutes, so race_of(2) has 0001 at 11 00.0 and 0002 at 12 00.0. The three
// fixed zeros make a four-digit bib only while n is a single digit.
std::string race_of(int finishes) {
    std::string text;
    for (int bib = 1; bib <= finishes; ++bib) {
        text += "000" + std::to_string(bib) + "     1" + std::to_string(bib) + " 00.0\r\n";
    }
    return text;
}

// As the timer saves: a new file beside the old one, renamed over it.
void replace(const std::filesystem::path& file, const std::string& text) {
    // The temporary file shares the directory, so the rename stays within one file system and the
    // program sees either the old text or the new one, never a part.
    const auto temp = file.parent_path() / "TEMP-SAVE";
    write_bytes(temp, text);
    std::filesystem::rename(temp, file);
}

// Index 0 is a filler, so a bib is its own index.
const char* const kNames[] = {
    "", "Runner One", "Runner Two", "Runner Three", "Runner Four", "Runner Five", "Runner Six"};

void expect_page_of(const std::filesystem::path& page, int finishes) {
    const std::string whole = read_bytes(page);
    ASSERT_GE(whole.size(), 8u);
    EXPECT_EQ(whole.substr(whole.size() - 8), "</html>\n");
    const std::string html = whole.substr(0, whole.find("Not placed"));  // the placed
    for (int bib = 1; bib <= 6; ++bib) {
        EXPECT_EQ(html.find(kNames[bib]) != std::string::npos, bib <= finishes)
            << kNames[bib] << " with " << finishes << " finishes";
    }
}

TEST(WatchMode, EachReplacementRewritesThePageAndSigtermEndsIt) {
    TempDir dir;
    const auto race = dir.path() / "RACE.TXT";
    const auto page = dir.path() / "live.html";
    write_bytes(dir.path() / "entries.csv", kEntries);
    write_bytes(race, race_of(1));
    RenameWatch events(dir.path());
    Program program({"--entries", (dir.path() / "entries.csv").string(), "--teams", "2", "--watch",
                     "-o", page.string(), race.string()});
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit)) << "no first page";
    expect_page_of(page, 1);
    for (int finishes = 2; finishes <= 5; ++finishes) {
        replace(race, race_of(finishes));
        ASSERT_TRUE(events.wait_for_rename("live.html", kLimit)) << "no page for " << finishes;
        expect_page_of(page, finishes);
    }
    // A bad file during the race: said once, the last good page stays.
    replace(race, "0006     16 00.0\r\nnot a results line\r\n");
    ASSERT_TRUE(program.wait_for_message(race.string() + ":2: not a results line", kLimit));
    expect_page_of(page, 5);
    replace(race, race_of(6));
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    expect_page_of(page, 6);

    EXPECT_EQ(program.stop(SIGTERM), 0);
    expect_page_of(page, 6);
    EXPECT_EQ(directory_names(dir.path()),
              (std::set<std::string>{"RACE.TXT", "entries.csv", "live.html"}));
}

TEST(WatchMode, StartedBeforeTheFirstSaveItWaits) {
    TempDir dir;
    const auto race = dir.path() / "RACE.TXT";
    const auto page = dir.path() / "live.html";
    write_bytes(dir.path() / "entries.csv", kEntries);
    RenameWatch events(dir.path());
    Program program({"--entries", (dir.path() / "entries.csv").string(), "--watch", "-o",
                     page.string(), race.string()});
    ASSERT_TRUE(
        program.wait_for_message(race.string() + ": not saved yet; waiting for it\n", kLimit));
    EXPECT_FALSE(std::filesystem::exists(page));
    replace(race, race_of(2));
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    expect_page_of(page, 2);
    EXPECT_EQ(program.stop(SIGTERM), 0);
    EXPECT_EQ(program.messages(),
              "talvorn-results: " + race.string() + ": not saved yet; waiting for it\n");
}

TEST(WatchMode, AWarningIsToldOnceHoweverManySavesRepeatIt) {
    TempDir dir;
    const auto race = dir.path() / "RACE.TXT";
    const auto page = dir.path() / "live.html";
    write_bytes(dir.path() / "entries.csv", kEntries);
    const std::string twice = race_of(2) + "0001     13 00.0\r\n";
    write_bytes(race, twice);
    RenameWatch events(dir.path());
    Program program({"--entries", (dir.path() / "entries.csv").string(), "--watch", "-o",
                     page.string(), race.string()});
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    for (int save = 0; save < 3; ++save) {
        replace(race, twice + "0004     14 00.0\r\n");
        ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    }
    EXPECT_EQ(program.stop(SIGTERM), 0);
    EXPECT_EQ(program.messages(), "talvorn-results: warning: " + race.string() +
                                      ": bib 1 finished again at place 3 (first at place 1): "
                                      "only its first finish counts\n");
}

TEST(WatchMode, TheLivePageReloadsItselfUntilFinalAndFollowsTheEntriesAndAmendments) {
    TempDir dir;
    const auto race = dir.path() / "RACE.TXT";
    const auto entries = dir.path() / "entries.csv";
    const auto amend = dir.path() / "amend.csv";
    const auto page = dir.path() / "live.html";
    write_bytes(entries, kEntries);
    write_bytes(amend, "");
    write_bytes(race, race_of(2) + "0007     17 00.0\r\n");
    RenameWatch events(dir.path());
    Program program({"--entries", entries.string(), "--amend", amend.string(), "--watch", "-o",
                     page.string(), race.string()});
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    std::string html = read_bytes(page);
    EXPECT_NE(html.find("<meta http-equiv=\"refresh\" content=\"10\">"), std::string::npos);
    const auto at = html.find("Provisional - updated ");
    ASSERT_NE(at, std::string::npos);
    const std::string stamp = html.substr(at + 22, 8);
    EXPECT_TRUE(stamp[2] == ':' && stamp[5] == ':' && isdigit(stamp[0]) && isdigit(stamp[7]))
        << stamp;
    EXPECT_NE(html.find("not entered"), std::string::npos);
    // A late entry for bib 7, then an amendment: each shows at once.
    replace(entries, std::string(kEntries) + "7,Late Runner,B\n");
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    EXPECT_NE(read_bytes(page).find("Late Runner"), std::string::npos);
    replace(amend, "1,DQ,cut the course\n");
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    html = read_bytes(page);
    EXPECT_NE(html.find("DQ: cut the course"), std::string::npos);
    // A slip in the entry list is told; the page goes on with the last good list.
    replace(entries, std::string(kEntries) + "7,Late Runner,B\nx,Bad Bib,B\n");
    ASSERT_TRUE(program.wait_for_message(entries.string() + ":9: bib \"x\"", kLimit));
    // That replacement rewrites the page too: its rename is taken here, or it
    // would stand for the page of the next results file.
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    html = read_bytes(page);
    EXPECT_NE(html.find("Late Runner"), std::string::npos);
    EXPECT_EQ(html.find("Bad Bib"), std::string::npos);
    replace(race, race_of(3) + "0007     17 00.0\r\n");
    ASSERT_TRUE(events.wait_for_rename("live.html", kLimit));
    html = read_bytes(page);
    EXPECT_NE(html.find("Late Runner"), std::string::npos);
    // Placed now, not only entered: the page is the new results file's.
    EXPECT_NE(html.substr(0, html.find("Not placed")).find("Runner Three"), std::string::npos);
    EXPECT_EQ(program.stop(SIGTERM), 0);

    // A watcher of its own: a rename the first run made late must not stand
    // for the second run's page.
    write_bytes(entries, kEntries);
    RenameWatch final_events(dir.path());
    Program final_page(
        {"--entries", entries.string(), "--watch", "--final", "-o", page.string(), race.string()});
    ASSERT_TRUE(final_events.wait_for_rename("live.html", kLimit));
    html = read_bytes(page);
    EXPECT_EQ(html.find("http-equiv"), std::string::npos);
    EXPECT_EQ(html.find("Provisional"), std::string::npos);
    EXPECT_EQ(final_page.stop(SIGTERM), 0);
}

TEST(WatchMode, SigintEndsItToo) {
    TempDir dir;
    const auto race = dir.path() / "RACE.TXT";
    write_bytes(dir.path() / "entries.csv", kEntries);
    write_bytes(race, race_of(2));
    RenameWatch events(dir.path());
    Program program({"--entries", (dir.path() / "entries.csv").string(), "--watch", "-o",
                     (dir.path() / "live.csv").string(), race.string()});
    ASSERT_TRUE(events.wait_for_rename("live.csv", kLimit));
    EXPECT_EQ(program.stop(SIGINT), 0);
    EXPECT_EQ(
        read_bytes(dir.path() / "live.csv"),
        "place,bib,name,club,category,category_place,time,team_place,status,note\n"
        "1,1,Runner One,A,,1,11:00.0,,,\n2,2,Runner Two,A,,2,12:00.0,,,\n"
        ",3,Runner Three,B,,,,,no finish recorded,\n,4,Runner Four,B,,,,,no finish recorded,\n"
        ",5,Runner Five,A,,,,,no finish recorded,\n,6,Runner Six,B,,,,,no finish recorded,\n");
}

}  // namespace
}  // namespace talvorn::results
