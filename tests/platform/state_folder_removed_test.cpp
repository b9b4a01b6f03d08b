// SPDX-License-Identifier: GPL-3.0-or-later
// The state folder removed (rm -rf) while a race is journalled: the next write
// notices, makes the folder and a whole journal of the race again, and takes
// the lock again, so a second copy is still refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/failure_log.hpp"
#include "platform/journal_store.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempDir;

constexpr std::int64_t kWallMs = 1'797'602'531'250;

std::string text_of(const fs::path& path) {
    std::string bytes = read_bytes(path);
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return bytes;
}

struct RaceUnderWay {
    TempDir temp;
    fs::path directory = temp.path() / "state" / "talvorn";
    JournalStore store{directory};

    RaceUnderWay() {
        EXPECT_EQ(store.lock_state(), JournalStatus::Ok);
        EXPECT_EQ(store.start("HEADER\nRACE\n", kWallMs), JournalStatus::Ok);
        EXPECT_EQ(store.append("TIME 1\n"), JournalStatus::Ok);
    }
    fs::path journal() const { return directory / "race-current.journal"; }
};

TEST(StateFolderRemoved, TheNextWriteMakesTheWholeJournalAgain) {
    RaceUnderWay race;
    fs::remove_all(race.temp.path() / "state");
    EXPECT_EQ(race.store.times_made_again(), 0);
    ASSERT_EQ(race.store.append("TIME 2\n"), JournalStatus::Ok);
    EXPECT_EQ(text_of(race.journal()), "HEADER\nRACE\nTIME 1\nTIME 2\n");
    EXPECT_EQ(race.store.times_made_again(), 1);
    // The race goes on in the new file, and a second copy is refused again.
    ASSERT_EQ(race.store.append("TIME 3\n"), JournalStatus::Ok);
    EXPECT_EQ(text_of(race.journal()), "HEADER\nRACE\nTIME 1\nTIME 2\nTIME 3\n");
    EXPECT_EQ(race.store.times_made_again(), 1);
    EXPECT_EQ(JournalStore(race.directory).lock_state(), JournalStatus::AlreadyRunning);
    const std::string log = read_bytes(race.directory / kFailureLogName);
    EXPECT_NE(log.find("state folder removed"), std::string::npos) << log;
}

// Only the journal's file removed: the folder and the lock are still there,
// and the lock held is kept.
TEST(StateFolderRemoved, TheJournalAloneRemovedIsMadeAgainUnderTheSameLock) {
    RaceUnderWay race;
    fs::remove(race.journal());
    ASSERT_EQ(race.store.append("TIME 2\n"), JournalStatus::Ok);
    EXPECT_EQ(text_of(race.journal()), "HEADER\nRACE\nTIME 1\nTIME 2\n");
    EXPECT_EQ(JournalStore(race.directory).lock_state(), JournalStatus::AlreadyRunning);
}

// A copy that started in the new folder meanwhile holds its lock: this one
// never writes over it, and makes its journal again once it is free.
TEST(StateFolderRemoved, AnotherCopysLockIsNeverWrittenUnder) {
    RaceUnderWay race;
    fs::remove_all(race.temp.path() / "state");
    auto other = std::make_unique<JournalStore>(race.directory);
    ASSERT_EQ(other->lock_state(), JournalStatus::Ok);
    EXPECT_EQ(race.store.append("TIME 2\n"), JournalStatus::AlreadyRunning);
    EXPECT_FALSE(fs::exists(race.journal()));
    other.reset();
    ASSERT_EQ(race.store.append("TIME 2\n"), JournalStatus::Ok);
    EXPECT_EQ(text_of(race.journal()), "HEADER\nRACE\nTIME 1\nTIME 2\n");
}

// Removed between races: the next race's journal takes the lock again.
TEST(StateFolderRemoved, BetweenRacesTheNextStartTakesTheLockAgain) {
    RaceUnderWay race;
    ASSERT_EQ(race.store.archive(kWallMs), JournalStatus::Ok);
    fs::remove_all(race.temp.path() / "state");
    ASSERT_EQ(race.store.start("HEADER\nRACE 2\n", kWallMs), JournalStatus::Ok);
    EXPECT_EQ(JournalStore(race.directory).lock_state(), JournalStatus::AlreadyRunning);
}

}  // namespace
}  // namespace talvorn::platform
