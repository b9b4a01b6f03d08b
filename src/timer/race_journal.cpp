// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/race_journal.hpp"

#include <cerrno>
#include <cstring>

#include "platform/failure_log.hpp"

#include "timer/journal_encoding.hpp"
#include "timer/race_keeper.hpp"

namespace talvorn::timer {

// Keeps a race's journal on disk as the race changes, one text line per change. Lines collect in
// pending_, and flush() starts the store's file or appends to it; text that could not be written
// stays in pending_ and goes out, in order, with a later attempt. A race opens with a NewRace
// change or resume_race() and closes with end_race(), which archives the file. The public methods
// that touch this state hold mutex_, while add_line(), flush() and end_race_locked() rely on the
// caller holding it.
RaceJournal::RaceJournal(platform::JournalStore& store, const platform::Clock& clock,
                         std::string boot_id)
    : store_(store), clock_(clock), boot_id_(std::move(boot_id)) {}

std::string RaceJournal::boot_entry() const {
    // One reading serves both the wall time and the stamp, so the pair describes a single moment.
    const std::int64_t now = clock_.monotonic_us();
    return boot_line(wall_clock_at(clock_, now), now, boot_id_);
}

bool RaceJournal::write(const RaceChange& change) {
    const std::lock_guard lock(mutex_);
    if (std::holds_alternative<NewRace>(change.value)) {
        if (in_race_) {
            end_race_locked();
        }
        in_race_ = true;
        failing_ = false;
        warning_due_ = false;
        pending_ = journal_header_line() + "\n" + boot_entry() + "\n";
        // Stands for "no arrival on disk yet", so a stamp from the race before cannot match.
        synced_arrival_us_ = INT64_MIN;
    }
    if (std::holds_alternative<RecordTime>(change.value) && in_race_ && !failing_ &&
        change.stamp_us == synced_arrival_us_) {
        // The SPACE's arrival is on disk already, and recovery records it from
        // there by the same rules: its line need not hold up the screen, and
        // goes to disk with the next line.
        pending_ += change_line(change);
        pending_ += '\n';
        // pending_ is not empty now, so up_to_date() stays false until a later flush succeeds.
        return true;
    }
    return add_line(change_line(change));
}

bool RaceJournal::record_arrival(std::int64_t stamp_us) {
    const std::lock_guard lock(mutex_);
    const bool written = add_line(arrival_line(wall_clock_at(clock_, stamp_us), stamp_us));
    // add_line() also returns true outside a race, when nothing was written, hence the second
    // test.
    if (written && in_race_) {
        synced_arrival_us_ = stamp_us;
    }
    return written;
}

bool RaceJournal::resume_race(const std::vector<std::string>& lines) {
    const std::lock_guard lock(mutex_);
    if (in_race_) {
        end_race_locked();
    }
    in_race_ = true;
    failing_ = false;
    warning_due_ = false;
    pending_ = journal_header_line() + "\n";
    synced_arrival_us_ = INT64_MIN;
    // The old lines go back ahead of the new boot entry, and all of it reaches the store in one
    // flush.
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
    if (!in_race_) {
        return true;
    }
    // The last chance for lines still queued, such as a RecordTime that did not wait for the disk.
    const bool written = flush();
    in_race_ = false;
    // Dropped even after a failed flush, so the false returned here is the caller's only sign of
    // it; a second call returns true.
    pending_.clear();
    const bool archived = store_.archive(clock_.wall_clock_ms()) == platform::JournalStatus::Ok;
    return written && archived;
}

bool RaceJournal::archive_unfinished() {
    const std::lock_guard lock(mutex_);
    // During a race the store's journal belongs to that race, so it is not moved away.
    if (in_race_) {
        return false;
    }
    return store_.archive(clock_.wall_clock_ms()) == platform::JournalStatus::Ok;
}

bool RaceJournal::take_warning() {
    const std::lock_guard lock(mutex_);
    const bool due = warning_due_;
    warning_due_ = false;
    return due;
}

bool RaceJournal::up_to_date() const {
    const std::lock_guard lock(mutex_);
    return pending_.empty();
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
    return flush();
}

bool RaceJournal::flush() {
    if (pending_.empty()) {
        return true;
    }
    const bool appending = store_.is_open();
    const platform::JournalStatus status =
        appending ? store_.append(pending_) : store_.start(pending_, clock_.wall_clock_ms());
    // Copied at once, because later calls may overwrite errno.
    const int error_number = errno;
    if (status == platform::JournalStatus::Ok) {
        pending_.clear();
        failing_ = false;
        return true;
    }
    // Three failures in a row give one warning and one log entry; a success in between resets
    // failing_, so the next failure is reported again.
    if (!failing_) {
        failing_ = true;
        warning_due_ = true;
        // Once per run of failures, as the warning is shown once.
        if (store_.directory()) {
            const auto file = store_.current_path().value_or(*store_.directory());
            platform::append_failure(
                *store_.directory() / platform::kFailureLogName, clock_.wall_clock_ms(),
                {appending ? "journal: append" : "journal: start", file.string(),
                 error_number != 0 ? std::strerror(error_number) : ""});
        }
    }
    return false;
}

}  // namespace talvorn::timer
