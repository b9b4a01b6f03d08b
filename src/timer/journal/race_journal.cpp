// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/race_journal.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/failure_log.hpp"

#include "timer/journal/journal_encoding.hpp"
#include "timer/model/race_keeper.hpp"

namespace talvorn::timer {

namespace {

// How often the loop looks for the journal's lock before it sleeps on it:
// about a millisecond of yields, the time of a sync on a good disk.
constexpr int kAwakeTries = 2000;

// The main loop's way into the journal. When the arrival writer holds it, it
// is almost always syncing the very SPACE the loop is taking; asleep, the loop
// would need a wake-up when the sync ends (tens of microseconds on an idle
// machine, more than all the rest of the way to the screen), so it waits
// awake, giving the processor up at each try, and sleeps only when the sync
// takes longer than a good disk's.
std::unique_lock<std::mutex> lock_for_the_loop(std::mutex& mutex) {
    for (int i = 0; i < kAwakeTries; ++i) {
        if (mutex.try_lock()) {
            return std::unique_lock(mutex, std::adopt_lock);
        }
        std::this_thread::yield();
    }
    return std::unique_lock(mutex);
}

}  // namespace

RaceJournal::RaceJournal(platform::JournalStore& store, const platform::Clock& clock,
                         std::string boot_id)
    : store_(store),
      clock_(clock),
      boot_id_(std::move(boot_id)),
      arrival_writer_([this] { run_arrival_writer(); }) {}

RaceJournal::~RaceJournal() {
    {
        const std::lock_guard queue(queue_mutex_);
        stopping_ = true;
    }
    queue_changed_.notify_all();
    // Waits only for a write already begun and the arrivals still queued.
    arrival_writer_.join();
}

void RaceJournal::run_arrival_writer() {
    for (;;) {
        {
            std::unique_lock queue(queue_mutex_);
            queue_changed_.wait(queue, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;  // stopping, and nothing of a race left to write
            }
        }
        // Several arrivals queued during a slow sync go to disk in one write.
        const std::lock_guard lock(mutex_);
        const std::int64_t wall_ms = take_arrivals_locked();
        if (wall_ms != 0) {
            flush(wall_ms);
        }
    }
}

std::int64_t RaceJournal::take_arrivals_locked() {
    std::vector<Arrival> taken;
    {
        const std::lock_guard queue(queue_mutex_);
        taken.swap(queue_);
    }
    if (taken.empty() || !in_race_) {
        return 0;  // no race, nothing to keep
    }
    for (const Arrival& arrival : taken) {
        pending_ += arrival_line(arrival.wall_ms, arrival.stamp_us);
        pending_ += '\n';
        unsynced_arrivals_.push_back(arrival.stamp_us);
    }
    return taken.back().wall_ms;
}

std::string RaceJournal::boot_entry() const {
    const std::int64_t now = clock_.monotonic_us();
    return boot_line(wall_clock_at(clock_, now), now, boot_id_);
}

bool RaceJournal::write(const RaceChange& change) {
    const auto lock = lock_for_the_loop(mutex_);
    // Arrivals that came before this change go before it.
    take_arrivals_locked();
    if (std::holds_alternative<NewRace>(change.value)) {
        if (in_race_) {
            end_race_locked();
        }
        in_race_ = true;
        failing_ = false;
        warning_due_ = false;
        made_again_before_race_ = store_.times_made_again();
        shown_not_written_ = false;
        shown_made_again_ = false;
        pending_ = journal_header_line() + "\n" + boot_entry() + "\n";
        unsynced_arrivals_.clear();
        synced_arrivals_.clear();
    }
    if (std::holds_alternative<RecordTime>(change.value)) {
        // The loop takes SPACEs in their order: arrivals before this one are
        // never looked for again.
        const auto arrival = synced_arrivals_.find(change.stamp_us);
        const bool on_disk = arrival != synced_arrivals_.end();
        synced_arrivals_.erase(
            synced_arrivals_.begin(),
            on_disk ? std::next(arrival) : synced_arrivals_.lower_bound(change.stamp_us));
        if (on_disk && in_race_ && !failing_) {
            // The SPACE's arrival is on disk already (the arrival writer's
            // sync is over when this lock is ours), and recovery records it
            // from there by the same rules: its line need not hold up the
            // screen, and goes to disk with the next line.
            pending_ += change_line(change);
            pending_ += '\n';
            // Arrivals just taken from the queue are not left to wait.
            return unsynced_arrivals_.empty() || flush(clock_.wall_clock_ms());
        }
    }
    return add_line(change_line(change));
}

void RaceJournal::record_arrival(std::int64_t stamp_us) {
    // The wall clock of the instant itself, not of the write.
    const Arrival arrival{stamp_us, wall_clock_at(clock_, stamp_us)};
    {
        const std::lock_guard queue(queue_mutex_);
        queue_.push_back(arrival);
    }
    queue_changed_.notify_one();
}

bool RaceJournal::write_arrivals() {
    const auto lock = lock_for_the_loop(mutex_);
    const std::int64_t wall_ms = take_arrivals_locked();
    return flush(wall_ms != 0 ? wall_ms : clock_.wall_clock_ms());
}

bool RaceJournal::resume_race(const std::vector<std::string>& lines) {
    const std::lock_guard lock(mutex_);
    take_arrivals_locked();
    if (in_race_) {
        end_race_locked();
    }
    in_race_ = true;
    failing_ = false;
    warning_due_ = false;
    made_again_before_race_ = store_.times_made_again();
    shown_not_written_ = false;
    shown_made_again_ = false;
    pending_ = journal_header_line() + "\n";
    unsynced_arrivals_.clear();
    synced_arrivals_.clear();
    for (const std::string& line : lines) {
        pending_ += line;
        pending_ += '\n';
    }
    return add_line(boot_entry());
}

bool RaceJournal::end_race() {
    const std::lock_guard lock(mutex_);
    return end_race_locked();
}

bool RaceJournal::end_race_locked() {
    // The race's last arrivals are kept with it.
    take_arrivals_locked();
    if (!in_race_) {
        return true;
    }
    const bool written = flush(clock_.wall_clock_ms());
    in_race_ = false;
    shown_not_written_ = false;
    shown_made_again_ = false;
    pending_.clear();
    unsynced_arrivals_.clear();
    synced_arrivals_.clear();
    const bool archived = store_.archive(clock_.wall_clock_ms()) == platform::JournalStatus::Ok;
    if (archived && written_listener_) {
        written_listener_();
    }
    return written && archived;
}

bool RaceJournal::leave_running() {
    const std::lock_guard lock(mutex_);
    take_arrivals_locked();
    if (!in_race_) {
        return true;
    }
    const std::int64_t now = clock_.monotonic_us();
    const bool written = add_line(left_running_line(wall_clock_at(clock_, now), now));
    in_race_ = false;
    pending_.clear();
    unsynced_arrivals_.clear();
    synced_arrivals_.clear();
    return written;
}

bool RaceJournal::archive_unfinished() {
    const std::lock_guard lock(mutex_);
    if (in_race_) {
        return false;
    }
    return store_.archive(clock_.wall_clock_ms()) == platform::JournalStatus::Ok;
}

void RaceJournal::set_written_listener(std::function<void()> listener) {
    const std::lock_guard lock(mutex_);
    written_listener_ = std::move(listener);
}

bool RaceJournal::take_warning() {
    const std::lock_guard lock(mutex_);
    const bool due = warning_due_;
    warning_due_ = false;
    return due;
}

bool RaceJournal::up_to_date() const {
    const std::lock_guard lock(mutex_);
    const std::lock_guard queue(queue_mutex_);
    return pending_.empty() && queue_.empty();
}

bool RaceJournal::in_race() const {
    const std::lock_guard lock(mutex_);
    return in_race_;
}

bool RaceJournal::add_line(const std::string& line) {
    if (!in_race_) {
        return true;  // no race, nothing to keep
    }
    pending_ += line;
    pending_ += '\n';
    return flush(clock_.wall_clock_ms());
}

// `wall_ms` names a journal started now and dates a logged failure; the
// arrival writer passes its arrival's rather than reading the wall clock.
bool RaceJournal::flush(std::int64_t wall_ms) {
    if (pending_.empty()) {
        return true;
    }
    const bool appending = store_.is_open();
    const platform::JournalStatus status =
        appending ? store_.append(pending_) : store_.start(pending_, wall_ms);
    const int error_number = errno;
    shown_not_written_ = status != platform::JournalStatus::Ok;
    if (status == platform::JournalStatus::Ok) {
        if (store_.times_made_again() != made_again_before_race_) {
            shown_made_again_ = true;
        }
        pending_.clear();
        if (!unsynced_arrivals_.empty()) {
            arrival_durable_us_ = clock_.monotonic_us();
        }
        synced_arrivals_.insert(unsynced_arrivals_.begin(), unsynced_arrivals_.end());
        unsynced_arrivals_.clear();
        failing_ = false;
        if (written_listener_) {
            written_listener_();
        }
        return true;
    }
    if (!failing_) {
        failing_ = true;
        warning_due_ = true;
        // Once per run of failures, as the warning is shown once.
        if (store_.directory()) {
            const auto file = store_.current_path().value_or(*store_.directory());
            platform::append_failure(
                *store_.directory() / platform::kFailureLogName, wall_ms,
                {appending ? "journal: append" : "journal: start", file.string(),
                 error_number != 0 ? std::strerror(error_number) : ""});
        }
    }
    return false;
}

}  // namespace talvorn::timer
