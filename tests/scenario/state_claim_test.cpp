// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does with a lock in another shape and a state folder that
// others may write: it never runs unlocked, and it says what to do.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/failure_log.hpp"
#include "platform/journal_store.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/headless_session.hpp"
#include "timer/program/state_claim.hpp"

namespace talvorn::testing {
namespace {

namespace fs = std::filesystem;
using screen::CellBuffer;

std::string padded(std::string text) {
    text.resize(50, ' ');
    return text;
}

bool setup_screen_shown(const CellBuffer& cells) {
    return text_at(cells, 15, 6, 20) == "Race Name(Optional):";
}

TEST(StateClaim, TheLockMessageNamesTheFileWithinOneLine) {
    EXPECT_EQ(timer::cannot_lock_line("/srv/state/talvorn/talvorn.lock"),
              "CANNOT LOCK /srv/state/talvorn/talvorn.lock");
    const std::string deep = "/srv/" + std::string(60, 'x') + "/talvorn/talvorn.lock";
    const std::string line = timer::cannot_lock_line(deep);
    EXPECT_EQ(line.size(), 50u);
    EXPECT_TRUE(line.starts_with("CANNOT LOCK ...")) << line;
    EXPECT_TRUE(line.ends_with("/talvorn/talvorn.lock")) << line;
}

// A FIFO under the lock's name: moved aside, a real lock taken, the race runs.
TEST(StateClaim, ALockThatIsAFifoIsMovedAsideAndTheProgramRuns) {
    HeadlessSession session;
    const fs::path state = *session.services.journal_directory;
    fs::create_directories(state);
    ASSERT_EQ(::mkfifo((state / "talvorn.lock").c_str(), 0600), 0);
    bool shown = false;
    bool locked_out = false;
    session.terminal
        .then([&](const CellBuffer& cells) {
            shown = setup_screen_shown(cells);
            locked_out = platform::JournalStore(state).lock_state() ==
                         platform::JournalStatus::AlreadyRunning;
        })
        .escape();
    EXPECT_EQ(session.run(), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(locked_out) << "a second copy is refused while it runs";
}

// A lock name that holds a folder which cannot be moved: the program refuses
// to start, names the lock file and says what to do.
TEST(StateClaim, ALockThatCannotBeMadeRealStopsTheStartUp) {
    FaultInjectingFileSystem files;
    files.add_fault(fail_call(FsCall::Rename, 0, EACCES, "set-aside-"));
    HeadlessSession session(&files);
    const fs::path state = *session.services.journal_directory;
    fs::create_directories(state / "talvorn.lock");
    std::string line_1;
    std::string line_2;
    session.terminal
        .then([&](const CellBuffer& cells) {
            line_1 = text_at(cells, 9, 15, 50);
            line_2 = text_at(cells, 10, 15, 50);
        })
        .enter();
    EXPECT_EQ(session.run(), 1);
    EXPECT_EQ(line_1, padded(timer::cannot_lock_line((state / "talvorn.lock").string())));
    EXPECT_EQ(line_2, padded("REMOVE IT, OR LET THIS USER WRITE ITS FOLDER"));
    EXPECT_FALSE(fs::exists(state / "race-current.journal"));
    EXPECT_NE(read_bytes(state / platform::kFailureLogName).find("talvorn.lock"),
              std::string::npos);
}

// Others may write the state folder: told once at start-up, and logged with
// the folder's path; the program goes on.
TEST(StateClaim, AFolderOthersCanWriteIsWarnedOfOnce) {
    HeadlessSession session;
    const fs::path state = *session.services.journal_directory;
    fs::create_directories(state);
    fs::permissions(state, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    std::string line_1;
    std::string line_2;
    bool shown_after = false;
    session.terminal
        .then([&](const CellBuffer& cells) {
            line_1 = text_at(cells, 9, 15, 50);
            line_2 = text_at(cells, 10, 15, 50);
        })
        .enter()
        .then([&](const CellBuffer& cells) { shown_after = setup_screen_shown(cells); })
        .escape();
    EXPECT_EQ(session.run(), 0);
    EXPECT_EQ(line_1, padded("OTHERS CAN WRITE THE STATE FOLDER"));
    EXPECT_EQ(line_2, padded("CHMOD 700 IT: ITS PATH IS IN TALVORN.LOG"));
    EXPECT_TRUE(shown_after);
    const std::string log = read_bytes(state / platform::kFailureLogName);
    EXPECT_NE(log.find(state.string()), std::string::npos) << log;
}

// A kill mid-save left temporaries beside the results: the next run's end
// removes them, and keeps the results.
TEST(StateClaim, TheEndRemovesTemporariesAKillLeftBesideTheResults) {
    HeadlessSession session;
    write_bytes(session.here("TALVORN.TXT"), "0005     00 10.0\r\n");
    write_bytes(session.here(".TALVORN.TXT.Ab3xZ9"), std::string(1 << 20, '\0'));
    write_bytes(session.here(".GEREPORT.TXT.x1Y2z3"), "half a report");
    session.terminal.escape();
    EXPECT_EQ(session.run(), 0);
    EXPECT_EQ(directory_names(session.directory.path()), std::set<std::string>{"TALVORN.TXT"});
}

}  // namespace
}  // namespace talvorn::testing
