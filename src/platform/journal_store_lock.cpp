// SPDX-License-Identifier: GPL-3.0-or-later
// The journal store's lock on the state directory: taken at start-up, held
// while the program runs, taken again when its file is removed or replaced.
#include "platform/journal_store.hpp"

#include "platform/journal_names.hpp"
#include "platform/journal_store_parts.hpp"

#include <cerrno>

namespace talvorn::platform {

namespace fs = std::filesystem;
using namespace journal_store_parts;

std::optional<fs::path> JournalStore::lock_path() const {
    if (!directory_) {
        return std::nullopt;
    }
    return *directory_ / kLockFileName;
}

void JournalStore::unlock_state() {
    const std::lock_guard lock(mutex_);
    if (lock_fd_ >= 0) {
        fs_.close(lock_fd_);
        lock_fd_ = -1;
    }
}

JournalStatus JournalStore::lock_state() {
    const std::lock_guard lock(mutex_);
    if (lock_fd_ >= 0) {
        return JournalStatus::Ok;
    }
    const JournalStatus locked = take_lock_locked(wall_clock_now_ms());
    if (locked == JournalStatus::Ok) {
        remove_stale_temporaries();
    }
    return locked;
}

JournalStatus JournalStore::take_lock_locked(std::int64_t wall_clock_ms) {
    if (const JournalStatus made = make_directory(); made != JournalStatus::Ok) {
        return made;
    }
    const fs::path path = *lock_path();
    // A folder, a symlink or a FIFO under the name would leave the program
    // unlocked: it goes where an unusual journal goes, and a real lock is made.
    const auto named = fs_.lstat(path.string());
    if (named.ok() && named.value.type != FileType::Regular &&
        (!make_archive_folder(wall_clock_ms) ||
         !move_aside(path, *directory_ / kArchiveFolderName, std::string(kSetAsidePrefix),
                     wall_clock_ms))) {
        return JournalStatus::NotAFile;
    }
    const auto opened = fs_.open_or_create(path.string());
    if (!opened.ok()) {
        return opened.error == ELOOP ? JournalStatus::NotAFile : JournalStatus::CannotCreate;
    }
    const auto info = fs_.info(opened.value);
    if (!info.ok() || info.value.type != FileType::Regular) {
        fs_.close(opened.value);
        return JournalStatus::NotAFile;
    }
    const SysStatus locked = fs_.try_lock(opened.value);
    if (!locked.ok()) {
        fs_.close(opened.value);
        return locked.error == EWOULDBLOCK ? JournalStatus::AlreadyRunning
                                           : JournalStatus::CannotCreate;
    }
    lock_fd_ = opened.value;
    return JournalStatus::Ok;
}

JournalStatus JournalStore::relock_locked(std::int64_t wall_clock_ms) {
    if (lock_fd_ < 0) {
        return JournalStatus::Ok;  // never locked: nothing to take again
    }
    const auto held = fs_.info(lock_fd_);
    const auto named = fs_.lstat(lock_path()->string());
    if (held.ok() && named.ok() && held.value.links > 0 &&
        held.value.device == named.value.device && held.value.inode == named.value.inode) {
        return JournalStatus::Ok;
    }
    const FileHandle old = lock_fd_;
    lock_fd_ = -1;
    const JournalStatus locked = take_lock_locked(wall_clock_ms);
    if (locked != JournalStatus::Ok) {
        lock_fd_ = old;  // tried again at the next write
        return locked;
    }
    fs_.close(old);
    return JournalStatus::Ok;
}

}  // namespace talvorn::platform
