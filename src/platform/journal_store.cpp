// SPDX-License-Identifier: GPL-3.0-or-later
// The journal store's blocks and appends: the current journal started,
// appended to in place and synced, and closed.
#include "platform/journal_store.hpp"

#include "platform/atomic_file_writer.hpp"
#include "platform/journal_names.hpp"
#include "platform/journal_store_parts.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace talvorn::platform {

namespace fs = std::filesystem;
using namespace journal_store_parts;

JournalStore::JournalStore(std::optional<fs::path> directory)
    : own_files_(std::make_unique<PosixFileSystem>()),
      fs_(*own_files_),
      directory_(std::move(directory)) {}

JournalStore::JournalStore(FileSystem& files, std::optional<fs::path> directory)
    : fs_(files), directory_(std::move(directory)) {}

JournalStore::~JournalStore() {
    close();
    unlock_state();
}

std::optional<fs::path> JournalStore::current_path() const {
    if (!directory_) {
        return std::nullopt;
    }
    return *directory_ / kCurrentJournalName;
}

bool JournalStore::is_open() const {
    const std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

void JournalStore::inject_write_error(int error_number) {
    const std::lock_guard lock(mutex_);
    injected_error_ = error_number;
}

void JournalStore::close() {
    const std::lock_guard lock(mutex_);
    close_locked();
}

void JournalStore::close_locked() {
    if (fd_ >= 0) {
        fs_.close(fd_);
        fd_ = -1;
    }
    good_size_ = 0;
    allocated_ = 0;
    dirty_end_ = 0;
}

bool JournalStore::write_all_at(FileHandle handle, std::string_view data, std::uint64_t offset) {
    while (!data.empty()) {
        const auto written = fs_.write_at(handle, data.data(), data.size(), offset);
        if (!written.ok() || written.value == 0) {
            return false;
        }
        data.remove_prefix(written.value);
        offset += written.value;
    }
    return true;
}

// Really written zeros, not a hole or a fallocate'd range: either would leave the
// file system something to note at the first write into it, which the sync would
// flush. A page at a time (kZeroPiece). Returns how far the zeros reached (`to`
// when all were written).
std::uint64_t JournalStore::write_zeros(FileHandle handle, std::uint64_t from, std::uint64_t to) {
    static const std::string zeros(kZeroPiece, '\0');
    while (from < to) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(to - from, kZeroPiece - from % kZeroPiece));
        const auto written = fs_.write_at(handle, zeros.data(), n, from);
        if (!written.ok() || written.value == 0) {
            break;
        }
        from += written.value;
    }
    return from;
}

JournalStatus JournalStore::start(std::string_view content, std::int64_t wall_clock_ms) {
    const std::lock_guard lock(mutex_);
    if (injected_error_ != 0) {
        errno = injected_error_;
        return JournalStatus::WriteFailed;
    }
    if (const JournalStatus made = make_directory(); made != JournalStatus::Ok) {
        return made;
    }
    // A directory removed since the lock was taken has taken the lock with it.
    if (const JournalStatus locked = relock_locked(wall_clock_ms); locked != JournalStatus::Ok) {
        return locked;
    }
    close_locked();
    const fs::path current = *current_path();
    // Written, synced and renamed over the name by the one routine every
    // replaced file goes through; it stays open for the appends.
    AtomicFileWriter writer(fs_);
    if (!writer.open(current, FileAccess::OwnerOnly)) {
        return JournalStatus::CannotCreate;
    }
    if (!writer.write(content)) {
        return JournalStatus::WriteFailed;
    }
    // The blocks are room for what is to come, not part of the journal: a disk or a
    // size limit that refuses them leaves a journal that grows line by line instead.
    const std::uint64_t allocated =
        content.size() + writer.write_room(journal_blocks_for(content.size()) - content.size());
    if (holds_unusual(fs_, current)) {
        if (!set_aside_if_unusual(wall_clock_ms)) {
            return JournalStatus::ArchiveFailed;
        }
    } else if (name_exists(fs_, current)) {
        // Keep the old journal under its archive name before the new one replaces it.
        if (archive_existing(wall_clock_ms, true) != JournalStatus::Ok) {
            return JournalStatus::ArchiveFailed;
        }
    }
    const FileHandle fd = writer.commit_keeping_open();
    if (fd < 0) {
        const bool sync = writer.error() && writer.error()->operation.starts_with("sync");
        return sync ? JournalStatus::SyncFailed : JournalStatus::WriteFailed;
    }
    fd_ = fd;
    good_size_ = content.size();
    allocated_ = allocated;
    dirty_end_ = 0;
    prune_archives(wall_clock_ms);
    return JournalStatus::Ok;
}

JournalStatus JournalStore::append(std::string_view lines) {
    const std::lock_guard lock(mutex_);
    if (injected_error_ != 0) {
        errno = injected_error_;
        return JournalStatus::WriteFailed;
    }
    if (fd_ < 0) {
        return JournalStatus::NotOpen;
    }
    const JournalStatus written = write_in_place(lines);
    // Whether the file has lost its name (the folder removed mid-race) is
    // asked after the write and its sync, not before: one call less between a
    // SPACE and its frame, and still before the caller shows the lines as
    // recorded. The race so far and the lines then go to a new journal.
    if (journal_unlinked()) {
        return make_again(lines);
    }
    if (written == JournalStatus::Ok) {
        good_size_ += lines.size();
    }
    return written;
}

JournalStatus JournalStore::write_in_place(std::string_view lines) {
    if (dirty_end_ > good_size_) {
        // Blank out what a failed append left, so no piece of it reads as text.
        const std::uint64_t blank_end = std::min(dirty_end_, allocated_);
        if (write_zeros(fd_, good_size_, blank_end) != blank_end ||
            (dirty_end_ > allocated_ && !fs_.truncate(fd_, allocated_).ok())) {
            return JournalStatus::WriteFailed;
        }
        dirty_end_ = 0;
    }
    const std::uint64_t end = good_size_ + lines.size();
    if (end >= allocated_) {
        // Grow by whole blocks of zeros; this one sync also carries the new size.
        // Where they are refused the lines are written all the same.
        allocated_ = std::max(allocated_, write_zeros(fd_, allocated_, journal_blocks_for(end)));
    }
    if (!write_all_at(fd_, lines, good_size_)) {
        // Blank out whatever part reached the file; a failure here is retried next time.
        dirty_end_ = end;
        const std::uint64_t blank_end = std::min(end, allocated_);
        if (write_zeros(fd_, good_size_, blank_end) == blank_end &&
            (end <= allocated_ || fs_.truncate(fd_, allocated_).ok())) {
            dirty_end_ = 0;
        }
        return JournalStatus::WriteFailed;
    }
    allocated_ = std::max(allocated_, end);
    if (!fs_.data_sync(fd_).ok()) {
        // Whether the bytes reached the disk is unknown: the retry writes them again in place.
        dirty_end_ = end;
        return JournalStatus::SyncFailed;
    }
    return JournalStatus::Ok;
}

}  // namespace talvorn::platform
