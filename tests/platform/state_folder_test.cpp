// SPDX-License-Identifier: GPL-3.0-or-later
// The state folder against what others may do to it: links planted in it, a
// lock in another shape, stale temporaries, loose permissions, and the whole
// folder removed while a race is journalled.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failure_log.hpp"
#include "platform/journal_store.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

namespace fs = std::filesystem;
using testing::directory_names;
using testing::fail_call;
using testing::FaultInjectingFileSystem;
using testing::FsCall;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

constexpr std::int64_t kWallMs = 1'797'602'531'250;  // some afternoon in December 2026
// A file of someone else's, 28 bytes with a zero byte at 4: a cut to "the
// text" of a journal would leave 4.
const std::string kVictim = std::string("ABCD") + '\0' + "victim's own 23 bytes!!";

std::string text_of(const fs::path& path) {
    std::string bytes = read_bytes(path);
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return bytes;
}

// The names in `folder` that start with `prefix`.
std::vector<std::string> names_starting(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& name : directory_names(folder)) {
        if (name.starts_with(prefix)) {
            out.push_back(name);
        }
    }
    return out;
}

bool is_link(const fs::path& path) {
    return fs::is_symlink(fs::symlink_status(path));
}

// A link at race-current.journal to a file outside: every way the store
// meets the name leaves the file whole, and the link ends up set aside.
TEST(StateFolder, ALinkAtTheJournalNeverLeadsToItsTarget) {
    struct Case {
        const char* what;
        std::function<void(JournalStore&)> act;
        bool journal_made;
    };
    const std::vector<Case> cases = {
        {"start", [](JournalStore& s) { EXPECT_EQ(s.start("H\n", kWallMs), JournalStatus::Ok); },
         true},
        {"archive", [](JournalStore& s) { EXPECT_EQ(s.archive(kWallMs), JournalStatus::Ok); },
         false},
        {"set aside at start-up",
         [](JournalStore& s) { EXPECT_TRUE(s.set_aside_unusual(kWallMs).has_value()); }, false},
        {"read",
         [](JournalStore& s) {
             std::string text;
             EXPECT_EQ(s.read_unfinished(text), JournalStatus::NotAFile);
             EXPECT_TRUE(s.set_aside_unusual(kWallMs).has_value());
         },
         false},
    };
    ASSERT_EQ(kVictim.size(), 28u);
    for (const Case& c : cases) {
        TempDir temp;
        const fs::path directory = temp.path() / "talvorn";
        fs::create_directory(directory);
        const fs::path victim = temp.path() / "victim.txt";
        write_bytes(victim, kVictim);
        fs::create_symlink(victim, directory / "race-current.journal");
        JournalStore store(directory);
        c.act(store);
        EXPECT_EQ(read_bytes(victim), kVictim) << c.what;
        const auto set_aside = names_starting(directory / "archive", "set-aside-");
        ASSERT_EQ(set_aside.size(), 1u) << c.what;
        EXPECT_TRUE(is_link(directory / "archive" / set_aside[0])) << c.what;
        const fs::path journal = directory / "race-current.journal";
        EXPECT_EQ(fs::exists(fs::symlink_status(journal)), c.journal_made) << c.what;
        if (c.journal_made) {
            EXPECT_FALSE(is_link(journal)) << c.what;
            EXPECT_EQ(text_of(journal), "H\n") << c.what;
        }
    }
}

// An archive folder that is a link to another folder: the journals and the
// pruning would go there. It is set aside and a real folder made.
TEST(StateFolder, AnArchiveThatIsALinkIsRefused) {
    TempDir temp;
    const fs::path directory = temp.path() / "talvorn";
    fs::create_directory(directory);
    const fs::path elsewhere = temp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    // Old enough to be pruned, and more than the store always keeps.
    for (int n = 1; n <= 25; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "race-%06d-20000101-000000.journal", n);
        write_bytes(elsewhere / name, "someone's\n");
    }
    fs::create_directory_symlink(elsewhere, directory / "archive");
    JournalStore store(directory);
    ASSERT_EQ(store.start("OLD\n", kWallMs), JournalStatus::Ok);
    ASSERT_EQ(store.start("NEW\n", kWallMs), JournalStatus::Ok);
    ASSERT_EQ(store.archive(kWallMs), JournalStatus::Ok);
    EXPECT_EQ(directory_names(elsewhere).size(), 25u) << "nothing added, nothing pruned";
    EXPECT_FALSE(is_link(directory / "archive"));
    EXPECT_EQ(store.archives().size(), 2u);
    const auto set_aside = names_starting(directory, "archive.set-aside-");
    ASSERT_EQ(set_aside.size(), 1u);
    EXPECT_TRUE(is_link(directory / set_aside[0]));
}

// talvorn.lock as a folder, a link or a FIFO: moved aside, a real lock taken,
// so a second copy is refused.
TEST(StateFolder, ALockInAnotherShapeIsMovedAsideAndARealOneTaken) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& lock, const fs::path& temp)> plant;
    };
    const std::vector<Case> cases = {
        {"folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }},
        {"link to a file",
         [](const fs::path& lock, const fs::path& temp) {
             write_bytes(temp / "victim.txt", kVictim);
             fs::create_symlink(temp / "victim.txt", lock);
         }},
        {"dangling link", [](const fs::path& lock,
                             const fs::path& temp) { fs::create_symlink(temp / "nowhere", lock); }},
        {"FIFO", [](const fs::path& lock, const fs::path&) { ::mkfifo(lock.c_str(), 0600); }},
    };
    for (const Case& c : cases) {
        TempDir temp;
        const fs::path directory = temp.path() / "talvorn";
        fs::create_directory(directory);
        c.plant(directory / "talvorn.lock", temp.path());
        JournalStore first(directory);
        ASSERT_EQ(first.lock_state(), JournalStatus::Ok) << c.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(directory / "talvorn.lock"))) << c.what;
        EXPECT_EQ(JournalStore(directory).lock_state(), JournalStatus::AlreadyRunning) << c.what;
        EXPECT_EQ(names_starting(directory / "archive", "set-aside-").size(), 1u) << c.what;
        if (fs::exists(temp.path() / "victim.txt")) {
            EXPECT_EQ(read_bytes(temp.path() / "victim.txt"), kVictim) << c.what;
        }
    }
}

TEST(StateFolder, ALockThatCannotBeMovedAsideIsNoLock) {
    TempDir temp;
    fs::create_directory(temp.path() / "talvorn.lock");
    FaultInjectingFileSystem files;
    files.add_fault(fail_call(FsCall::Rename, 0, EACCES, "set-aside-"));
    JournalStore store(files, temp.path());
    EXPECT_EQ(store.lock_state(), JournalStatus::NotAFile);
    EXPECT_TRUE(fs::is_directory(temp.path() / "talvorn.lock"));
}

// Journal, archive and log are the user's alone, whatever the umask.
TEST(StateFolder, ItsFilesAreTheUsersAlone) {
    const mode_t old_mask = ::umask(022);
    TempDir temp;
    const fs::path directory = temp.path() / "talvorn";
    {
        JournalStore store(directory);
        ASSERT_EQ(store.lock_state(), JournalStatus::Ok);
        ASSERT_EQ(store.start("H\n", kWallMs), JournalStatus::Ok);
        ASSERT_EQ(store.append("A\n"), JournalStatus::Ok);
        ASSERT_EQ(store.archive(kWallMs), JournalStatus::Ok);
        ASSERT_TRUE(append_failure(directory / kFailureLogName, kWallMs, {"save", "X", "why"}));
        ASSERT_EQ(store.start("H2\n", kWallMs), JournalStatus::Ok);
    }
    ::umask(old_mask);
    std::vector<fs::path> files = {directory / "race-current.journal", directory / "talvorn.lock",
                                   directory / kFailureLogName};
    for (const auto& entry : fs::directory_iterator(directory / "archive")) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 4u);
    for (const fs::path& file : files) {
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << file;
    }
}

// What a kill left while a journal was being started goes at the next start-up,
// under the lock; nothing else of the folder, and nothing while another holds it.
TEST(StateFolder, StaleJournalTemporariesGoOnceLocked) {
    TempDir temp;
    const fs::path directory = temp.path() / "talvorn";
    fs::create_directory(directory);
    const std::vector<std::string> stale = {".race-current.journal.Ab3xZ9",
                                            ".race-current.journal.000000"};
    const std::vector<std::string> kept = {"race-current.journal", ".race-current.journal.a-b",
                                           ".race-current.journal.", "notes.txt",
                                           ".talvorn.log.Ab3xZ9"};
    for (const auto& name : stale) {
        write_bytes(directory / name, std::string(4096, '\0'));
    }
    for (const auto& name : kept) {
        write_bytes(directory / name, "keep\n");
    }
    JournalStore holder(directory);
    ASSERT_EQ(holder.lock_state(), JournalStatus::Ok);
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert("talvorn.lock");
    EXPECT_EQ(directory_names(directory), expected);
}

TEST(StateFolder, ARefusedCopyRemovesNoTemporary) {
    TempDir temp;
    const fs::path directory = temp.path() / "talvorn";
    JournalStore holder(directory);
    ASSERT_EQ(holder.lock_state(), JournalStatus::Ok);
    write_bytes(directory / ".race-current.journal.Ab3xZ9", "being written\n");
    EXPECT_EQ(JournalStore(directory).lock_state(), JournalStatus::AlreadyRunning);
    EXPECT_TRUE(fs::exists(directory / ".race-current.journal.Ab3xZ9"));
}

TEST(StateFolder, OpenToOthersWhenGroupOrOthersMayWrite) {
    const std::vector<std::pair<fs::perms, bool>> cases = {
        {fs::perms::owner_all, false},
        {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false},
        {fs::perms::owner_all | fs::perms::group_write, true},
        {fs::perms::owner_all | fs::perms::others_write, true},
    };
    for (const auto& [permissions, open] : cases) {
        TempDir temp;
        fs::create_directory(temp.path() / "talvorn");
        fs::permissions(temp.path() / "talvorn", permissions);
        EXPECT_EQ(JournalStore(temp.path() / "talvorn").open_to_others(), open)
            << static_cast<unsigned>(permissions);
    }
    EXPECT_FALSE(JournalStore(fs::path("/nonexistent/talvorn")).open_to_others());
}

}  // namespace
}  // namespace talvorn::platform
