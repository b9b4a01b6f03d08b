// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/failure_log.hpp"
#include "platform/journal_store.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"
#include "timer/journal/journal_encoding.hpp"
#include "timer/journal/race_journal.hpp"
#include "timer/model/race_keeper.hpp"
#include "timer/session/arrival_listener.hpp"

namespace talvorn::timer {
namespace {

using platform::JournalStatus;
using platform::JournalStore;
using platform::ManualClock;
using testing::FaultInjectingFileSystem;
using testing::FsCall;
using testing::TempDir;

constexpr std::int64_t kWallMs = 1'797'602'531'000;

screen::InputEvent space_at(std::int64_t stamp_us) {
    screen::KeyInput key;
    key.character = ' ';
    return screen::InputEvent::of_key(key, stamp_us);
}

// A disk whose syncs the test holds: a sync on any thread but the one that
// armed it waits until released; one on the arming thread is counted, never
// held, so that a fault shows as a count and not as a hung test.
// Not a wait for time: a ceiling for a wait that would otherwise never end.
constexpr std::chrono::seconds kNeverThisLong{10};

struct SyncGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool open = false;
    std::thread::id arming_thread;
    int entered = 0;
    int done = 0;
    int on_arming_thread = 0;

    void arm() {
        const std::lock_guard lock(mutex);
        armed = true;
        arming_thread = std::this_thread::get_id();
    }
    void before() {
        std::unique_lock lock(mutex);
        if (!armed) {
            return;
        }
        ++entered;
        changed.notify_all();
        if (std::this_thread::get_id() == arming_thread) {
            ++on_arming_thread;
            return;
        }
        changed.wait(lock, [this] { return open; });
    }
    void after() {
        const std::lock_guard lock(mutex);
        if (armed) {
            ++done;
            changed.notify_all();
        }
    }
    // Bounded, so that a writer that never syncs fails the test (and its
    // folder is removed) instead of hanging it until ctest kills it.
    void wait_entered(int n) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, kNeverThisLong, [&] { return entered >= n; })) {
            ADD_FAILURE() << "the arrival writer never began sync " << n;
        }
    }
    void release() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void wait_done(int n) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, kNeverThisLong, [&] { return done >= n; })) {
            ADD_FAILURE() << "the arrival writer never finished sync " << n;
        }
    }
};

RaceSettings some_race() {
    RaceSettings s;
    s.race_name = "XC Race        ";
    s.starting_bib = "0001";
    s.ending_bib = "0333";
    return s;
}

struct Fixture {
    TempDir temp;
    FaultInjectingFileSystem files;
    ManualClock clock;
    JournalStore store;
    SyncGate gate;
    RaceJournal journal;
    RaceSettings settings;
    FinishTable table;
    RaceClock race_clock;
    CorrectionHistory corrections;
    RaceKeeper keeper;

    Fixture()
        : store(files, temp.path() / "talvorn"),
          journal(store, clock, "boot-1"),
          race_clock(clock),
          keeper(RaceModel{settings, table, race_clock, corrections}, clock, &journal) {
        clock.set_wall_clock_ms(kWallMs);
        files.set_data_sync_hooks([this] { gate.before(); }, [this] { gate.after(); });
        keeper.apply(RaceChange{NewRace{some_race()}, clock.monotonic_us(), 0});
        keeper.apply(RaceChange{ClockStart{}, clock.monotonic_us(), 0});
    }

    std::vector<std::string> arrival_lines() const {
        std::string text;
        EXPECT_EQ(store.read_unfinished(text), JournalStatus::Ok);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string::npos) {
                break;
            }
            const std::string line = text.substr(at, end - at);
            if (line.ends_with("ARRIVAL SPACE")) {
                lines.push_back(line);
            }
            at = end + 1;
        }
        return lines;
    }
};

// The reader thread hands a SPACE on and goes back to the terminal at once,
// however long the disk takes; what it handed on is all on disk, in order,
// once the disk answers, with no help from the main loop.
TEST(ArrivalWriter, ASyncHeldUpNeverHoldsUpTheListenerAndEveryArrivalFollows) {
    Fixture f;
    const screen::ArrivalListener listener = space_arrival_listener(f.journal);
    f.gate.arm();
    std::vector<std::string> expected;
    auto press = [&] {
        f.clock.advance_us(100'000);
        const std::int64_t stamp = f.clock.monotonic_us();
        expected.push_back(arrival_line(wall_clock_at(f.clock, stamp), stamp));
        listener(space_at(stamp));
    };
    press();
    f.gate.wait_entered(1);  // the first arrival's sync is held
    for (int k = 0; k < 3; ++k) {
        press();  // returns although the disk has not answered
    }
    EXPECT_EQ(f.gate.on_arming_thread, 0) << "the listener's thread waited on a sync";
    f.gate.release();
    // The held sync, then one for the three that came during it.
    f.gate.wait_done(2);
    EXPECT_TRUE(f.journal.up_to_date());
    EXPECT_EQ(f.arrival_lines(), expected);
    EXPECT_EQ(f.gate.on_arming_thread, 0);
}

// Wherever the SPACE's arrival is (queued, being written, on disk), the main
// loop's RecordTime returns only once the arrival or the time is synced: no
// finish is drawn that a kill could take back.
TEST(ArrivalWriter, AFinishIsTakenOnlyOnceItsArrivalOrTimeIsOnDisk) {
    Fixture f;
    const screen::ArrivalListener listener = space_arrival_listener(f.journal);
    for (int k = 0; k < 200; ++k) {
        f.clock.advance_us(100'000);
        f.race_clock.advance();
        const std::int64_t stamp = f.clock.monotonic_us();
        listener(space_at(stamp));
        f.keeper.apply(RaceChange{RecordTime{}, stamp, 0});
        // Its arrival is in the file, and nothing was written since the last sync.
        const auto calls = f.files.history();
        std::size_t last_write = 0;
        std::size_t last_sync = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].first == FsCall::Write || calls[i].first == FsCall::WriteAt) {
                last_write = i + 1;
            } else if (calls[i].first == FsCall::DataSync) {
                last_sync = i + 1;
            }
        }
        ASSERT_GT(last_sync, last_write) << "finish " << k + 1 << " taken before its sync";
        ASSERT_EQ(f.arrival_lines().size(), static_cast<std::size_t>(k + 1))
            << "finish " << k + 1 << " taken before its arrival was written";
    }
    EXPECT_EQ(f.table.next_time_slot, 201);
}

// A write the arrival writer cannot make is told once and logged once, like
// the main loop's; the arrivals stay queued in the journal and reach the disk,
// whole and in order, with the next write that works.
TEST(ArrivalWriter, AFailedArrivalWriteIsToldAndLoggedOnceAndWrittenLater) {
    Fixture f;
    const screen::ArrivalListener listener = space_arrival_listener(f.journal);
    f.store.inject_write_error(ENOSPC);
    std::vector<std::int64_t> stamps;
    for (int k = 0; k < 3; ++k) {
        f.clock.advance_us(100'000);
        stamps.push_back(f.clock.monotonic_us());
        listener(space_at(stamps.back()));
    }
    // Hand-off: whoever writes them, the writer or this thread, has failed.
    EXPECT_FALSE(f.journal.write_arrivals());
    EXPECT_TRUE(f.journal.take_warning());
    EXPECT_FALSE(f.journal.take_warning());
    const std::string log =
        testing::read_bytes(f.temp.path() / "talvorn" / platform::kFailureLogName);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    f.store.inject_write_error(0);
    f.race_clock.advance();
    for (const std::int64_t stamp : stamps) {
        f.keeper.apply(RaceChange{RecordTime{}, stamp, 0});
    }
    EXPECT_FALSE(f.journal.take_warning());
    std::vector<std::string> expected;
    for (const std::int64_t stamp : stamps) {
        expected.push_back(arrival_line(wall_clock_at(f.clock, stamp), stamp));
    }
    EXPECT_EQ(f.arrival_lines(), expected);
    EXPECT_EQ(f.table.next_time_slot, 4);
}

// The scheduler's state letter of one of this process's threads ('R' running
// or ready, 'S' asleep), or '?' once it is gone.
char thread_state(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const auto name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? '?' : stat[name_end + 2];
}

// The loop waits for the arrival writer's sync of its SPACE awake, but not for
// ever: a sync that takes longer (a slow card, a stalled disk) finds it asleep,
// still without the finish taken, and the finish is taken once the sync is over.
TEST(ArrivalWriter, TheLoopSleepsThroughALongSyncAndTakesTheFinishAfterIt) {
    Fixture f;
    const screen::ArrivalListener listener = space_arrival_listener(f.journal);
    f.gate.arm();
    f.clock.advance_us(100'000);
    f.race_clock.advance();
    const std::int64_t stamp = f.clock.monotonic_us();
    const int syncs_before = f.files.calls(FsCall::DataSync);
    listener(space_at(stamp));
    f.gate.wait_entered(1);  // the arrival writer's sync is held

    std::atomic<pid_t> loop_tid{0};
    std::atomic<bool> taken{false};
    std::thread loop([&] {
        loop_tid = static_cast<pid_t>(::syscall(SYS_gettid));
        f.keeper.apply(RaceChange{RecordTime{}, stamp, 0});
        taken = true;
    });
    while (loop_tid == 0) {
        std::this_thread::yield();
    }
    // Not a wait for time: a ceiling for a loop that never goes to sleep.
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (thread_state(loop_tid) != 'S' && std::chrono::steady_clock::now() < ceiling) {
        std::this_thread::yield();
    }
    EXPECT_EQ(thread_state(loop_tid), 'S') << "the loop is still awake on a long sync";
    EXPECT_FALSE(taken) << "the finish was taken while its arrival's sync was held";
    f.gate.release();
    loop.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(f.table.next_time_slot, 2);
    EXPECT_EQ(f.arrival_lines().size(), 1u);
    // It waited for the writer's sync and found its arrival on disk: no sync of its own.
    EXPECT_EQ(f.files.calls(FsCall::DataSync), syncs_before + 1);
}

}  // namespace
}  // namespace talvorn::timer
