// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/clock.hpp"
#include "platform/failure_log.hpp"
#include "platform/journal_store.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"
#include "timer/journal/race_journal.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::timer {
namespace {

// "RACE JOURNAL NOT WRITTEN" is told once per spell of failures; the failure
// log gets one line for it, with the journal's file and the system's reason.
TEST(FailureLog, AFailedJournalWriteIsLoggedOncePerSpell) {
    testing::TempDir temp;
    const auto state = temp.path() / "talvorn";
    platform::ManualClock clock;
    platform::JournalStore store(state);
    RaceJournal journal(store, clock, "boot");
    RaceSettings settings;

    store.inject_write_error(ENOSPC);
    EXPECT_FALSE(journal.write(RaceChange{NewRace{settings}, clock.monotonic_us(), 1}));
    EXPECT_FALSE(
        journal.write(RaceChange{AddUnknown{1, 1}, clock.monotonic_us(), 1}));  // the same spell
    const auto log = state / platform::kFailureLogName;
    ASSERT_TRUE(std::filesystem::exists(log));
    const std::string text = testing::read_bytes(log);
    EXPECT_NE(text.find("\tjournal: start\t" + state.string()), std::string::npos) << text;
    EXPECT_NE(text.find("\tNo space left on device\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(journal.take_warning());
}

}  // namespace
}  // namespace talvorn::timer
