// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal_store.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fault_injecting_file_system.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

namespace fs = std::filesystem;
using testing::fail_call;
using testing::FaultInjectingFileSystem;
using testing::FsCall;
using testing::short_call;
using testing::TempDir;

constexpr std::int64_t kWallMs = 1'797'602'531'250;  // some afternoon in December 2026

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A journal file's text, as every reader takes it: up to the first zero byte.
std::string text_of(const fs::path& path) {
    std::string bytes = read_file(path);
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return bytes;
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

TEST(StateDirectory, PracticeRacesHaveAFolderBesideTheRealOnes) {
    using platform::StateFolder;
    EXPECT_EQ(journal_directory({"/x/state", "/home/op"}, StateFolder::Practice),
              fs::path("/x/state/talvorn-practice"));
    EXPECT_EQ(journal_directory({"", "/home/op"}, StateFolder::Practice),
              fs::path("/home/op/.local/state/talvorn-practice"));
    EXPECT_EQ(journal_directory({"", ""}, StateFolder::Practice), std::nullopt);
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
    EXPECT_EQ(text_of(directory / "race-current.journal"), "HEADER\nFIRST\n");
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
    const bool cut_back = text_of(directory / "race-current.journal") == "H\n";
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool retried = store.append("ABCDEFGH\n") == JournalStatus::Ok &&
                         text_of(directory / "race-current.journal") == "H\nABCDEFGH\n";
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

// Every race of the last 90 days stays, however many; older ones go, but never
// one of the newest 20, and never a name of another form.
TEST(JournalStore, KeepsEveryRaceOfNinetyDaysAndNeverTheUnfinishedJournal) {
    TempDir temp;
    JournalStore store(temp.path());
    fs::create_directories(temp.path() / "archive");
    std::ofstream(temp.path() / "archive" / "notes.txt") << "the operator's own file";
    constexpr std::int64_t kDay = 86'400'000;
    // 30 races 100 days ago, then 30 races over the last 89 days.
    const std::int64_t old_races = kWallMs - 100 * kDay;
    for (int race = 1; race <= 30; ++race) {
        ASSERT_EQ(store.start("OLD " + std::to_string(race) + "\n", old_races), JournalStatus::Ok);
        ASSERT_EQ(store.archive(old_races), JournalStatus::Ok);
    }
    // Archived in the same week: all of them kept, though there are more than 20.
    EXPECT_EQ(store.archives().size(), 30u);
    for (int race = 1; race <= 30; ++race) {
        const std::int64_t when = kWallMs - (89 - 3 * (race - 1)) * kDay;
        ASSERT_EQ(store.start("RECENT " + std::to_string(race) + "\n", when), JournalStatus::Ok);
        ASSERT_EQ(store.archive(when), JournalStatus::Ok);
    }
    ASSERT_EQ(store.start("RUNNING\n", kWallMs), JournalStatus::Ok);
    ASSERT_EQ(store.append("STILL RUNNING\n"), JournalStatus::Ok);
    store.close();
    // The next start archives the running one and prunes: the old races go.
    JournalStore again(temp.path());
    ASSERT_EQ(again.start("NEXT\n", kWallMs), JournalStatus::Ok);
    auto archived = again.archives();
    ASSERT_EQ(archived.size(), 31u);
    EXPECT_EQ(read_file(archived.front()), "RECENT 1\n");
    EXPECT_EQ(read_file(archived.back()), "RUNNING\nSTILL RUNNING\n");
    EXPECT_EQ(unfinished_text(again), "NEXT\n");
    EXPECT_TRUE(fs::exists(temp.path() / "archive" / "notes.txt"));

    // A wall clock set years ahead still leaves the newest 20.
    ASSERT_EQ(again.archive(kWallMs + 3650 * kDay), JournalStatus::Ok);
    archived = again.archives();
    ASSERT_EQ(archived.size(), 20u);
    EXPECT_EQ(read_file(archived.back()), "NEXT\n");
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

// The journal is made in whole blocks of written zeros: an append overwrites
// them in place, so the file's size (and so any metadata the sync would
// flush) stays the same from one append to the next, until a block is full.
TEST(JournalStore, KeepsItsTextInBlocksOfWrittenZeros) {
    TempDir temp;
    JournalStore store(temp.path());
    const fs::path file = temp.path() / "race-current.journal";
    ASSERT_EQ(store.start("H\n", kWallMs), JournalStatus::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kJournalBlockBytes);
    // Written, not a hole: the blocks are there on the disk.
    EXPECT_GE(static_cast<std::uint64_t>(st.st_blocks) * 512, kJournalBlockBytes);
    const std::string line = std::string(99, 'x') + "\n";
    std::string expected = "H\n";
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(store.append(line), JournalStatus::Ok);
        expected += line;
    }
    EXPECT_EQ(fs::file_size(file), kJournalBlockBytes);
    EXPECT_EQ(unfinished_text(store), expected);
    // Past the first block the file grows by a whole written block.
    const std::string big(kJournalBlockBytes - 1000, 'y');
    ASSERT_EQ(store.append(big + "\n"), JournalStatus::Ok);
    expected += big + "\n";
    EXPECT_EQ(fs::file_size(file), 2 * kJournalBlockBytes);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_GE(static_cast<std::uint64_t>(st.st_blocks) * 512, 2 * kJournalBlockBytes);
    ASSERT_EQ(store.append("LAST\n"), JournalStatus::Ok);
    expected += "LAST\n";
    EXPECT_EQ(unfinished_text(store), expected);
    // The archive keeps the text and none of the zeros.
    ASSERT_EQ(store.archive(kWallMs), JournalStatus::Ok);
    ASSERT_EQ(store.archives().size(), 1u);
    EXPECT_EQ(read_file(store.archives()[0]), expected);
}

// A size limit (or a disk) too tight for the blocks still takes the journal:
// it grows line by line then, as a plain file would. In a child process,
// since the limit holds for the whole process.
void journal_under_a_tight_size_limit(const fs::path& directory) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit tight{4096, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &tight);
    JournalStore store(directory);
    bool good = store.start("H\n", kWallMs) == JournalStatus::Ok;
    std::string expected = "H\n";
    const std::string line = std::string(99, 'x') + "\n";
    for (int i = 0; good && i < 30; ++i) {
        good = store.append(line) == JournalStatus::Ok;
        expected += line;
    }
    good = good && text_of(directory / "race-current.journal") == expected;
    std::_Exit(good ? 0 : 1);
}

TEST(JournalStore, WithoutRoomForItsBlocksTheJournalStillWorks) {
    TempDir temp;
    EXPECT_EXIT(journal_under_a_tight_size_limit(temp.path()), ::testing::ExitedWithCode(0), "");
}

// An unfinished journal of an earlier run, still in its blocks, is cut to its
// text when it is archived: on starting over it, and on declining it.
TEST(JournalStore, AnArchivedJournalIsCutToItsText) {
    TempDir temp;
    {
        JournalStore crashed(temp.path());
        ASSERT_EQ(crashed.start("RACE 1\n", kWallMs), JournalStatus::Ok);
        ASSERT_EQ(crashed.append("TIME\n"), JournalStatus::Ok);
    }
    JournalStore next(temp.path());
    ASSERT_EQ(next.start("RACE 2\n", kWallMs), JournalStatus::Ok);
    next.close();
    JournalStore declined(temp.path());
    ASSERT_EQ(declined.archive(kWallMs), JournalStatus::Ok);
    const auto archived = declined.archives();
    ASSERT_EQ(archived.size(), 2u);
    EXPECT_EQ(read_file(archived[0]), "RACE 1\nTIME\n");
    EXPECT_EQ(read_file(archived[1]), "RACE 2\n");
}

// Each append is written and then data-synced before it returns, and a
// failed sync is a failed append; all of it through the file system seam.
TEST(JournalStore, EachAppendIsDataSyncedBeforeItReturns) {
    TempDir temp;
    FaultInjectingFileSystem files;
    JournalStore store(files, temp.path());
    ASSERT_EQ(store.start("H\n", kWallMs), JournalStatus::Ok);
    const int syncs_before = files.calls(FsCall::DataSync);
    for (int i = 0; i < 5; ++i) {
        const std::size_t calls_before = files.history().size();
        ASSERT_EQ(store.append("T " + std::to_string(i) + "\n"), JournalStatus::Ok);
        EXPECT_EQ(files.calls(FsCall::DataSync), syncs_before + i + 1);
        // Whether the file still has its name is asked only once the line is
        // synced, so nothing stands between the write and its sync.
        const auto history = files.history();
        std::vector<FsCall> calls;
        for (std::size_t c = calls_before; c < history.size(); ++c) {
            calls.push_back(history[c].first);
        }
        EXPECT_EQ(calls, (std::vector<FsCall>{FsCall::WriteAt, FsCall::DataSync, FsCall::Info}))
            << "one write, its sync, then the look at the name";
    }
    files.add_fault(fail_call(FsCall::DataSync, 1, EIO));
    EXPECT_EQ(store.append("LOST?\n"), JournalStatus::SyncFailed);
    ASSERT_EQ(store.append("AGAIN\n"), JournalStatus::Ok);
    EXPECT_EQ(unfinished_text(store), "H\nT 0\nT 1\nT 2\nT 3\nT 4\nAGAIN\n");
}

// A journal is started by the one replacing write: the new file synced, renamed
// over the name, the directory synced; a failed directory sync is a failed start.
TEST(JournalStore, StartsByTheOneReplacingWrite) {
    TempDir temp;
    FaultInjectingFileSystem files;
    JournalStore store(files, temp.path());
    ASSERT_EQ(store.start("H\n", kWallMs), JournalStatus::Ok);
    std::vector<FsCall> order;
    for (const auto& [call, path] : files.history()) {
        if (call == FsCall::Sync || call == FsCall::Rename || call == FsCall::SyncDirectory) {
            order.push_back(call);
        }
    }
    EXPECT_EQ(order, (std::vector<FsCall>{FsCall::Sync, FsCall::Rename, FsCall::SyncDirectory}));
    store.close();
    files.add_fault(fail_call(FsCall::SyncDirectory, 0, EIO, temp.path().string()));
    EXPECT_EQ(store.start("H2\n", kWallMs), JournalStatus::SyncFailed);
    EXPECT_FALSE(store.is_open());
    // Nothing is lost: the journal before is in the archive.
    ASSERT_EQ(store.archives().size(), 1u);
    EXPECT_EQ(read_file(store.archives()[0]), "H\n");
}

// A write that got part of the lines out, then failed: the part is blanked
// out, so a shorter retry leaves nothing of it behind.
TEST(JournalStore, APartWrittenAppendLeavesNoTrace) {
    TempDir temp;
    FaultInjectingFileSystem files;
    JournalStore store(files, temp.path());
    ASSERT_EQ(store.start("H\n", kWallMs), JournalStatus::Ok);
    // Counted from now: the first write moves 6 bytes, the next (the rest, then
    // the blanking) fail.
    files.add_fault(short_call(FsCall::WriteAt, 1, 6));
    files.add_fault(fail_call(FsCall::WriteAt, 2, ENOSPC));
    files.add_fault(fail_call(FsCall::WriteAt, 3, ENOSPC));
    EXPECT_EQ(store.append("LONGER LINE\n"), JournalStatus::WriteFailed);
    ASSERT_EQ(store.append("B\n"), JournalStatus::Ok);
    EXPECT_EQ(unfinished_text(store), "H\nB\n");
    std::string raw = read_file(temp.path() / "race-current.journal");
    EXPECT_EQ(raw.substr(0, 16), std::string("H\nB\n") + std::string(12, '\0'));
}

// Something that is no regular file under the journal's name (a FIFO would
// block an open for ever) is never opened: it is refused, and moved aside.
TEST(JournalStore, AJournalNameHoldingNoFileIsRefusedAndMovedAside) {
    TempDir temp;
    JournalStore store(temp.path());
    const fs::path current = temp.path() / "race-current.journal";
    ASSERT_EQ(::mkfifo(current.c_str(), 0600), 0);
    std::string text;
    EXPECT_EQ(store.read_unfinished(text), JournalStatus::NotAFile);
    const auto moved = store.set_aside_unusual(kWallMs);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->parent_path(), temp.path() / "archive");
    EXPECT_TRUE(moved->filename().string().starts_with("set-aside-"));
    struct stat st {};
    ASSERT_EQ(::lstat(moved->c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(fs::exists(fs::symlink_status(current)));
    EXPECT_FALSE(store.set_aside_unusual(kWallMs).has_value());  // nothing left to move
    EXPECT_EQ(store.read_unfinished(text), JournalStatus::NoJournal);
    EXPECT_TRUE(store.archives().empty()) << "a set-aside name is no race";

    // A directory under the name: a start moves it aside and makes the journal.
    fs::create_directory(current);
    ASSERT_EQ(store.start("H\n", kWallMs), JournalStatus::Ok);
    EXPECT_EQ(unfinished_text(store), "H\n");
    // A FIFO that appears while the race runs is moved aside at the end, unopened.
    store.close();
    fs::remove(current);
    ASSERT_EQ(::mkfifo(current.c_str(), 0600), 0);
    EXPECT_EQ(store.archive(kWallMs), JournalStatus::Ok);
    EXPECT_FALSE(fs::exists(fs::symlink_status(current)));
    int set_aside = 0;
    for (const auto& entry : fs::directory_iterator(temp.path() / "archive")) {
        set_aside += entry.path().filename().string().starts_with("set-aside-") ? 1 : 0;
    }
    EXPECT_EQ(set_aside, 3);
}

// One state directory, one program: the lock is held while the store lives.
TEST(JournalStore, TheStateLockIsHeldForTheStoresLife) {
    TempDir temp;
    const fs::path directory = temp.path() / "talvorn";
    auto first = std::make_unique<JournalStore>(directory);
    ASSERT_EQ(first->lock_state(), JournalStatus::Ok);
    EXPECT_EQ(first->lock_state(), JournalStatus::Ok) << "taking it again is no conflict";
    {
        JournalStore second(directory);
        EXPECT_EQ(second.lock_state(), JournalStatus::AlreadyRunning);
        // Refused, it touched nothing of the journal.
        EXPECT_FALSE(fs::exists(directory / "race-current.journal"));
    }
    // Starting, archiving and closing the journal keep the lock.
    ASSERT_EQ(first->start("H\n", kWallMs), JournalStatus::Ok);
    ASSERT_EQ(first->archive(kWallMs), JournalStatus::Ok);
    first->close();
    EXPECT_EQ(JournalStore(directory).lock_state(), JournalStatus::AlreadyRunning);
    first.reset();
    EXPECT_EQ(JournalStore(directory).lock_state(), JournalStatus::Ok);
    EXPECT_EQ(JournalStore(std::nullopt).lock_state(), JournalStatus::NoStateDirectory);
}

// The input reader appends from a thread of its own while the main loop
// appends, reads and checks the store: every line arrives whole, each
// thread's lines in their order.
TEST(JournalStore, AppendsFromTwoThreadsStayWholeAndInOrder) {
    TempDir temp;
    JournalStore store(temp.path());
    ASSERT_EQ(store.start("H\n", kWallMs), JournalStatus::Ok);
    constexpr int kLines = 300;
    auto appender = [&](char who) {
        for (int i = 0; i < kLines; ++i) {
            ASSERT_EQ(store.append(std::string(1, who) + " " + std::to_string(i) + "\n"),
                      JournalStatus::Ok);
            EXPECT_TRUE(store.is_open());
        }
    };
    std::thread reader(appender, 'R');
    appender('M');
    reader.join();
    std::istringstream lines(unfinished_text(store));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "H");
    int next[2] = {0, 0};
    int count = 0;
    while (std::getline(lines, line)) {
        ASSERT_GE(line.size(), 3u) << line;
        const int who = line[0] == 'R' ? 0 : 1;
        EXPECT_EQ(line.substr(2), std::to_string(next[who]++)) << line;
        ++count;
    }
    EXPECT_EQ(count, 2 * kLines);
}

}  // namespace
}  // namespace talvorn::platform
