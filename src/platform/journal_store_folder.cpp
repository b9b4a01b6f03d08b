// SPDX-License-Identifier: GPL-3.0-or-later
// The journal store's directory: making it, what is set aside in it, the
// temporaries left in it, and making it again when it is removed mid-race.

#include <cerrno>
#include <cstring>

#include "platform/atomic_file_writer.hpp"
#include "platform/failure_log.hpp"
#include "platform/journal_names.hpp"
#include "platform/journal_store.hpp"
#include "platform/journal_store_parts.hpp"

namespace talvorn::platform {

namespace fs = std::filesystem;
using namespace journal_store_parts;

// mkdir for each missing component, 0700 as the state directory should be.
JournalStatus JournalStore::make_directory() const {
    if (!directory_) {
        return JournalStatus::NoStateDirectory;
    }
    fs::path so_far;
    for (const fs::path& part : *directory_) {
        so_far /= part;
        const SysStatus made = fs_.make_directory(so_far.string(), 0700);
        if (!made.ok() && made.error != EEXIST) {
            return JournalStatus::CannotCreate;
        }
    }
    const auto info = fs_.stat(directory_->string());
    return info.ok() && info.value.type == FileType::Directory ? JournalStatus::Ok
                                                               : JournalStatus::CannotCreate;
}

bool JournalStore::make_archive_folder(std::int64_t wall_clock_ms) {
    const fs::path folder = *directory_ / kArchiveFolderName;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SysStatus made = fs_.make_directory(folder.string(), 0700);
        if (!made.ok() && made.error != EEXIST) {
            return false;
        }
        const auto info = fs_.lstat(folder.string());
        if (info.ok() && info.value.type == FileType::Directory) {
            return true;
        }
        // A symlink would take the journals, and the pruning, to another folder.
        if (!move_aside(folder, *directory_,
                        std::string(kArchiveFolderName) + "." + std::string(kSetAsidePrefix),
                        wall_clock_ms)) {
            return false;
        }
    }
    return false;
}

std::optional<fs::path> JournalStore::move_aside(const fs::path& path, const fs::path& folder,
                                                 const std::string& prefix,
                                                 std::int64_t wall_clock_ms) {
    const std::string stem = prefix + name_stamp(wall_clock_ms) + "-";
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const fs::path target = folder / (stem + std::to_string(attempt));
        if (fs_.lstat(target.string()).ok()) {
            continue;
        }
        // Moved by name only: whatever it is, it is never opened.
        if (!fs_.rename(path.string(), target.string()).ok()) {
            return std::nullopt;
        }
        fs_.sync_directory(folder.string());
        fs_.sync_directory(directory_->string());
        return target;
    }
    return std::nullopt;
}

std::optional<fs::path> JournalStore::set_aside_unusual(std::int64_t wall_clock_ms) {
    const std::lock_guard lock(mutex_);
    return set_aside_if_unusual(wall_clock_ms);
}

std::optional<fs::path> JournalStore::set_aside_if_unusual(std::int64_t wall_clock_ms) {
    if (!directory_) {
        return std::nullopt;
    }
    const auto info = fs_.lstat(current_path()->string());
    if (!info.ok() || info.value.type == FileType::Regular || !make_archive_folder(wall_clock_ms)) {
        return std::nullopt;
    }
    return move_aside(*current_path(), *directory_ / kArchiveFolderName,
                      std::string(kSetAsidePrefix), wall_clock_ms);
}

bool JournalStore::open_to_others() const {
    const std::lock_guard lock(mutex_);
    if (!directory_) {
        return false;
    }
    const auto info = fs_.stat(directory_->string());
    return info.ok() && info.value.type == FileType::Directory &&
           (info.value.permissions & 022u) != 0;
}

int JournalStore::times_made_again() const {
    const std::lock_guard lock(mutex_);
    return times_made_again_;
}

// Under the lock nobody else writes here: a journal's temporary file is what a
// kill left while a journal was started.
void JournalStore::remove_stale_temporaries() {
    const auto names = fs_.list_directory(directory_->string());
    for (const std::string& name : names.value) {
        if (is_temporary_of(name, kCurrentJournalName)) {
            fs_.unlink((*directory_ / name).string());
        }
    }
}

bool JournalStore::journal_unlinked() {
    const auto info = fs_.info(fd_);
    return info.ok() && info.value.links == 0;
}

JournalStatus JournalStore::make_again(std::string_view lines) {
    const std::int64_t now = wall_clock_now_ms();
    // The race so far is still in the open file, whatever happened to its name.
    std::string text(static_cast<std::size_t>(good_size_), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const auto got = fs_.read_at(fd_, text.data() + done, text.size() - done, done);
        if (!got.ok() || got.value == 0) {
            return JournalStatus::ReadFailed;
        }
        done += got.value;
    }
    text += lines;
    if (const JournalStatus made = make_directory(); made != JournalStatus::Ok) {
        return made;
    }
    if (const JournalStatus locked = relock_locked(now); locked != JournalStatus::Ok) {
        return locked;
    }
    const fs::path current = *current_path();
    // What another run left under the name since is kept, as at every start.
    if (fs_.lstat(current.string()).ok() && !set_aside_if_unusual(now) &&
        archive_existing(now, true) != JournalStatus::Ok) {
        return JournalStatus::ArchiveFailed;
    }
    AtomicFileWriter writer(fs_);
    if (!writer.open(current, FileAccess::OwnerOnly) || !writer.write(text)) {
        return JournalStatus::WriteFailed;
    }
    const std::uint64_t allocated =
        text.size() + writer.write_room(journal_blocks_for(text.size()) - text.size());
    const FileHandle fd = writer.commit_keeping_open();
    if (fd < 0) {
        return JournalStatus::WriteFailed;
    }
    fs_.close(fd_);
    fd_ = fd;
    good_size_ = text.size();
    allocated_ = allocated;
    dirty_end_ = 0;
    ++times_made_again_;
    append_failure(*directory_ / kFailureLogName, now,
                   {"journal: state folder removed mid-race", directory_->string(),
                    "made again, with the race so far and the lock"});
    return JournalStatus::Ok;
}

}  // namespace talvorn::platform
