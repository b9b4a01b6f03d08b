#include "platform/journal_store.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include <cerrno>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::int64_t kWallMs = 1'797'602'531'250;  // some afternoon in December 2026

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string unfinished_text(const JournalStore& store) {
    std::string text;
    EXPECT_EQ(store.read_unfinished(text), JournalStatus::Ok);
    return text;
}

TEST(JournalDirectory, ComesFromXdgStateHomeElseHome) {
    struct Case {
        const char* what;
        StateEnvironment environment;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"XDG_STATE_HOME wins", {"/x/state", "/home/op"}, fs::path("/x/state/talvorn")},
        {"HOME when XDG_STATE_HOME is unset",
         {"", "/home/op"},
         fs::path("/home/op/.local/state/talvorn")},
        {"a relative XDG_STATE_HOME is ignored",
         {"state", "/home/op"},
         fs::path("/home/op/.local/state/talvorn")},
        {"neither set", {"", ""}, std::nullopt},
        {"a relative HOME is no home", {"", "op"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journal_directory(c.environment), c.expected) << c.what;
    }
}

TEST(JournalTimestamp, IsReadableLocalTimeToTheMillisecond) {
    const std::string stamp = journal_timestamp(kWallMs);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})")))
        << stamp;
    EXPECT_EQ(stamp.substr(stamp.size() - 4), ".250");
    EXPECT_EQ(journal_timestamp(kWallMs + 999).substr(stamp.size() - 4), ".249");
    EXPECT_EQ(journal_timestamp(kWallMs - 251).substr(stamp.size() - 4), ".999");
    EXPECT_EQ(journal_timestamp(kWallMs - 251).substr(0, 16), stamp.substr(0, 16));
}

TEST(JournalStore, StartMakesThePrivateDirectoryAndTheJournal) {
    TempDir temp;
    const fs::path directory = temp.path() / "state" / "talvorn";
    JournalStore store(directory);
    ASSERT_EQ(store.start("HEADER\nFIRST\n", kWallMs), JournalStatus::Ok);
    EXPECT_TRUE(store.is_open());
    struct stat st {};
    ASSERT_EQ(::stat(directory.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read_file(directory / "race-current.journal"), "HEADER\nFIRST\n");
    ASSERT_EQ(store.append("SECOND\n"), JournalStatus::Ok);
    ASSERT_EQ(store.append("THIRD\nFOURTH\n"), JournalStatus::Ok);
    EXPECT_EQ(unfinished_text(store), "HEADER\nFIRST\nSECOND\nTHIRD\nFOURTH\n");
    // Nothing else is left behind (no temporary file).
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(JournalStore, AFailedAppendChangesNothingAndTheRetryWritesOnce) {
    TempDir temp;
    JournalStore store(temp.path());
    ASSERT_EQ(store.start("H\n", kWallMs), JournalStatus::Ok);
    for (int error : {ENOSPC, EROFS, EIO}) {
        store.inject_write_error(error);
        EXPECT_EQ(store.append("A\n"), JournalStatus::WriteFailed) << error;
        EXPECT_EQ(unfinished_text(store), "H\n") << error;
    }
    store.inject_write_error(0);
    ASSERT_EQ(store.append("A\n"), JournalStatus::Ok);
    ASSERT_EQ(store.append("B\n"), JournalStatus::Ok);
    EXPECT_EQ(unfinished_text(store), "H\nA\nB\n");
}

// A real short write: the file size limit lets part of the line through.
// Run in a child process, since the limit holds for the whole process.
void append_across_a_size_limit(const fs::path& directory) {
    JournalStore store(directory);
    if (store.start("H\n", kWallMs) != JournalStatus::Ok) {
        std::_Exit(2);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit tight{5, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &tight);
    const bool failed = store.append("ABCDEFGH\n") == JournalStatus::WriteFailed;
    const bool cut_back = read_file(directory / "race-current.journal") == "H\n";
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool retried = store.append("ABCDEFGH\n") == JournalStatus::Ok &&
                         read_file(directory / "race-current.journal") == "H\nABCDEFGH\n";
    std::_Exit(failed && cut_back && retried ? 0 : 1);
}

TEST(JournalStore, APartlyWrittenLineIsCutOffAndWrittenWholeOnRetry) {
    TempDir temp;
    EXPECT_EXIT(append_across_a_size_limit(temp.path()), ::testing::ExitedWithCode(0), "");
}

TEST(JournalStore, AFailedStartLeavesTheOldJournalWhole) {
    TempDir temp;
    JournalStore store(temp.path());
    ASSERT_EQ(store.start("OLD\n", kWallMs), JournalStatus::Ok);
    store.close();
    store.inject_write_error(ENOSPC);
    EXPECT_NE(store.start("NEW\n", kWallMs), JournalStatus::Ok);
    EXPECT_FALSE(store.is_open());
    EXPECT_EQ(store.append("X\n"), JournalStatus::WriteFailed);
    EXPECT_EQ(unfinished_text(store), "OLD\n");
    EXPECT_TRUE(store.archives().empty());
}

TEST(JournalStore, AStateDirectoryThatCannotBeMadeIsAStatusNotAnException) {
    TempDir temp;
    std::ofstream(temp.path() / "plain-file") << "x";
    JournalStore blocked(temp.path() / "plain-file" / "talvorn");
    EXPECT_EQ(blocked.start("H\n", kWallMs), JournalStatus::CannotCreate);
    EXPECT_EQ(blocked.append("A\n"), JournalStatus::NotOpen);
    std::string text;
    EXPECT_NE(blocked.read_unfinished(text), JournalStatus::Ok);
    EXPECT_EQ(blocked.archive(kWallMs), JournalStatus::Ok);  // nothing to archive

    JournalStore nowhere(std::nullopt);
    EXPECT_EQ(nowhere.start("H\n", kWallMs), JournalStatus::NoStateDirectory);
    EXPECT_EQ(nowhere.read_unfinished(text), JournalStatus::NoStateDirectory);
    EXPECT_TRUE(nowhere.archives().empty());
}

TEST(JournalStore, StartingOverAJournalArchivesItFirst) {
    TempDir temp;
    JournalStore store(temp.path());
    ASSERT_EQ(store.start("FIRST RACE\n", kWallMs), JournalStatus::Ok);
    ASSERT_EQ(store.append("TIME\n"), JournalStatus::Ok);
    ASSERT_EQ(store.start("SECOND RACE\n", kWallMs + 1000), JournalStatus::Ok);
    EXPECT_EQ(unfinished_text(store), "SECOND RACE\n");
    const auto archived = store.archives();
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(read_file(archived[0]), "FIRST RACE\nTIME\n");
    EXPECT_TRUE(std::regex_match(archived[0].filename().string(),
                                 std::regex(R"(race-000001-\d{8}-\d{6}\.journal)")))
        << archived[0];
    // The new journal is the one appended to.
    ASSERT_EQ(store.append("MORE\n"), JournalStatus::Ok);
    EXPECT_EQ(unfinished_text(store), "SECOND RACE\nMORE\n");
    EXPECT_EQ(read_file(archived[0]), "FIRST RACE\nTIME\n");
}

TEST(JournalStore, ArchiveClosesAndMovesTheJournal) {
    TempDir temp;
    JournalStore store(temp.path());
    ASSERT_EQ(store.start("RACE\n", kWallMs), JournalStatus::Ok);
    ASSERT_EQ(store.archive(kWallMs), JournalStatus::Ok);
    EXPECT_FALSE(store.is_open());
    std::string text;
    EXPECT_EQ(store.read_unfinished(text), JournalStatus::NoJournal);
    ASSERT_EQ(store.archives().size(), 1u);
    EXPECT_EQ(read_file(store.archives()[0]), "RACE\n");
    EXPECT_EQ(store.append("X\n"), JournalStatus::NotOpen);
    EXPECT_EQ(store.archive(kWallMs), JournalStatus::Ok);  // again: nothing there
    EXPECT_EQ(store.archives().size(), 1u);
}

TEST(JournalStore, KeepsTheLastTwentyArchivesAndNeverTheUnfinishedJournal) {
    TempDir temp;
    JournalStore store(temp.path());
    fs::create_directories(temp.path() / "archive");
    std::ofstream(temp.path() / "archive" / "notes.txt") << "the operator's own file";
    for (int race = 1; race <= 25; ++race) {
        ASSERT_EQ(store.start("RACE " + std::to_string(race) + "\n", kWallMs), JournalStatus::Ok);
        ASSERT_EQ(store.archive(kWallMs), JournalStatus::Ok);
    }
    ASSERT_EQ(store.start("RACE 26\n", kWallMs), JournalStatus::Ok);
    ASSERT_EQ(store.append("STILL RUNNING\n"), JournalStatus::Ok);
    store.close();
    // Starting the 27th archives the 26th: still twenty archives, 7 to 26.
    JournalStore again(temp.path());
    ASSERT_EQ(again.start("RACE 27\n", kWallMs), JournalStatus::Ok);
    const auto archived = again.archives();
    ASSERT_EQ(archived.size(), 20u);
    EXPECT_EQ(read_file(archived.front()), "RACE 7\n");
    EXPECT_EQ(read_file(archived.back()), "RACE 26\nSTILL RUNNING\n");
    EXPECT_EQ(unfinished_text(again), "RACE 27\n");
    EXPECT_TRUE(fs::exists(temp.path() / "archive" / "notes.txt"));
}

TEST(JournalStore, ArchiveOrderFollowsArchivingNotTheWallClock) {
    TempDir temp;
    JournalStore store(temp.path());
    // The wall clock is set back between the races.
    const std::int64_t walls[] = {kWallMs, kWallMs - 86'400'000, kWallMs - 2 * 86'400'000};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(store.start("RACE " + std::to_string(i) + "\n", walls[i]), JournalStatus::Ok);
        ASSERT_EQ(store.archive(walls[i]), JournalStatus::Ok);
    }
    const auto archived = store.archives();
    ASSERT_EQ(archived.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_file(archived[static_cast<std::size_t>(i)]),
                  "RACE " + std::to_string(i) + "\n");
    }
}

TEST(JournalStore, ReadsNoJournalAndRefusesAHugeOne) {
    TempDir temp;
    JournalStore store(temp.path());
    std::string text = "stale";
    EXPECT_EQ(store.read_unfinished(text), JournalStatus::NoJournal);
    EXPECT_TRUE(text.empty());
    { std::ofstream(temp.path() / "race-current.journal") << "x"; }
    fs::resize_file(temp.path() / "race-current.journal", kJournalReadLimit + 1);
    EXPECT_EQ(store.read_unfinished(text), JournalStatus::TooLarge);
}

}  // namespace
}  // namespace talvorn::platform
