// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Floor: journal, on model. Writing, reading and replaying a race's journal;
// it may include model and nothing else of the timer (files stands beside it).

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/journal_store.hpp"
#include "timer/model/race_change.hpp"
#include "timer/model/race_keeper.hpp"

namespace talvorn::timer {

// The texts of the recovery question and of the write warning.
inline constexpr std::string_view kRecoverQuestion = "RECOVER UNSAVED RACE?";
inline constexpr std::string_view kTakeUpQuestion = "TAKE UP THE RACE AGAIN?";
inline constexpr std::string_view kJournalWarningLine1 = "RACE JOURNAL NOT WRITTEN";
inline constexpr std::string_view kJournalWarningLine2 = "SAVE THE RESULTS OFTEN";
// A journal that cannot be offered: line 1 says why, line 2 where it is.
inline constexpr std::string_view kJournalUnreadable = "RACE JOURNAL COULD NOT BE READ";
inline constexpr std::string_view kJournalNewer = "RACE JOURNAL OF A NEWER TALVORN";
inline constexpr std::string_view kJournalTooLarge = "RACE JOURNAL TOO LARGE TO READ";
inline constexpr std::string_view kJournalKeptLine2 = "IT IS KEPT IN THE ARCHIVE";
// A race taken up across a reboot whose wall clock cannot be right.
inline constexpr std::string_view kClockJumpedLine1 = "CLOCK CHANGED WHILE TALVORN WAS DOWN";
inline constexpr std::string_view kClockJumpedLine2 = "CHECK THE RACE CLOCK BEFORE THE NEXT FINISH";

// Writes the journal of the race in progress: one line per change, appended
// and synced before write() returns (journal_encoding.hpp has the lines).
// The one exception is the time of a SPACE whose arrival line is already on
// disk: it waits for the next line, since the arrival alone recovers it.
//
// The arrival of a SPACE comes from the thread that reads the terminal, which
// must never wait on a disk: record_arrival() only queues it, and the
// journal's own arrival writer (a thread started with the journal, joined
// when it is destroyed) writes and syncs the queued arrivals in order, also
// while the main loop is blocked in a print or a save. Whoever writes next,
// the writer or the main loop, takes every queued arrival into its write
// first, so the lines stay whole, in order, and a SPACE's arrival always
// comes before its time.
//
// A line that cannot be written is kept and written, with everything after
// it, at the next line: the journal on disk is always a whole prefix of the
// race, never one with a gap. take_warning() is true once for each spell of
// failures (the first failure after the journal was last up to date), so the
// operator is told once and not at every click. Outside a race (before a
// NewRace or resume_race, after end_race) nothing is written and every call
// returns true.
class RaceJournal final : public ChangeJournal {
  public:
    RaceJournal(platform::JournalStore& store, const platform::Clock& clock, std::string boot_id);
    // Writes what arrivals are still queued, then stops the arrival writer.
    ~RaceJournal() override;
    RaceJournal(const RaceJournal&) = delete;
    RaceJournal& operator=(const RaceJournal&) = delete;

    // A NewRace ends a race still open and starts a new journal (archiving
    // any unfinished one left behind); any other change is appended.
    bool write(const RaceChange& change) override;
    // A SPACE that reached the program at this monotonic instant. Queued for
    // the arrival writer and returns at once; written and synced whatever the
    // main loop is doing, so a finish survives a kill even when the loop
    // never showed it.
    void record_arrival(std::int64_t stamp_us);
    // Blocks until every arrival queued so far has been written (or has
    // failed, which the warning tells). False when something is still unwritten.
    bool write_arrivals();
    // After "Y" to the recovery question: goes on with a recovered race in a
    // new journal holding `lines` (the old journal is archived whole, so a
    // torn or unreadable tail stays only in the archive), then this boot.
    bool resume_race(const std::vector<std::string>& lines);
    // The race ended normally (after the exit flow, after Restart's question):
    // writes what is still waiting, then closes and archives the journal.
    bool end_race();
    // The program is left while the race clock runs: that is never the end
    // of the race. Writes what is waiting and a line saying so, and leaves
    // the journal unfinished for the next start to take up again.
    bool leave_running();
    // A journal that is not to be taken up (after "N", or one that cannot be
    // read): archived, never deleted.
    bool archive_unfinished();

    // Called, with the journal's lock held, each time lines reach the disk
    // and when the journal is archived: a crew's publisher wakes up and reads
    // them from the file. It must return at once and never wait. Set before
    // the first race.
    void set_written_listener(std::function<void()> listener);

    // True once after the first failed write since the journal was last up to date.
    bool take_warning();
    // A write failed and nothing has been written since: the screen says so until then.
    // Both read without waiting: the screen asks at every pass, also while the
    // arrival writer waits on a slow disk.
    bool not_written() const { return shown_not_written_.load(); }
    // The state folder was removed during this race and made again (the journal
    // holds the whole race again, but the operator should know).
    bool folder_made_again() const { return shown_made_again_.load(); }
    // Nothing is waiting to be written, not even a queued arrival.
    bool up_to_date() const;
    bool in_race() const;
    // The monotonic instant the newest sync that held an arrival was over
    // (0 before one): where a SPACE's trace says it became durable.
    std::int64_t arrival_durable_us() const { return arrival_durable_us_.load(); }

  private:
    struct Arrival {
        std::int64_t stamp_us;
        std::int64_t wall_ms;
    };

    bool add_line(const std::string& line);
    bool flush(std::int64_t wall_ms);
    bool end_race_locked();
    // Moves the queued arrivals' lines into pending_ (mutex_ held); the wall
    // clock of the last one, or 0 when none was queued.
    std::int64_t take_arrivals_locked();
    void run_arrival_writer();
    std::string boot_entry() const;

    platform::JournalStore& store_;
    const platform::Clock& clock_;
    const std::string boot_id_;
    mutable std::mutex mutex_;
    bool in_race_ = false;
    std::string pending_;  // lines not yet on disk; the whole journal while none is open
    bool failing_ = false;
    bool warning_due_ = false;
    std::function<void()> written_listener_;
    int made_again_before_race_ = 0;  // the store's count when this race began
    std::atomic<bool> shown_not_written_{false};
    std::atomic<bool> shown_made_again_{false};
    std::atomic<std::int64_t> arrival_durable_us_{0};
    // Stamps of arrivals in pending_, and of arrivals on disk whose time the
    // main loop has not yet journalled.
    std::vector<std::int64_t> unsynced_arrivals_;
    std::multiset<std::int64_t> synced_arrivals_;

    // The queue between the terminal's reader and the arrival writer. Its
    // mutex is never held across a write, so record_arrival never waits on
    // a disk; lock order is mutex_, then queue_mutex_.
    mutable std::mutex queue_mutex_;
    std::condition_variable queue_changed_;
    std::vector<Arrival> queue_;
    bool stopping_ = false;
    std::thread arrival_writer_;  // last: started once everything above exists
};

}  // namespace talvorn::timer
