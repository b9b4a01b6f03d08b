// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal_store.hpp"

#include "platform/atomic_file_writer.hpp"
#include "platform/journal_names.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace talvorn::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 1000;
constexpr std::size_t kZeroChunk = 64 * 1024;

struct ArchiveEntry {
    long long sequence;
    std::int64_t wall_clock_ms;
    fs::path path;
};

std::vector<ArchiveEntry> list_archives(FileSystem& files, const fs::path& folder) {
    std::vector<ArchiveEntry> out;
    // Only a real folder: through a symlink the pruning would delete elsewhere.
    const auto folder_info = files.lstat(folder.string());
    if (!folder_info.ok() || folder_info.value.type != FileType::Directory) {
        return out;
    }
    const auto names = files.list_directory(folder.string());
    for (const std::string& name : names.value) {
        if (const auto parsed = parse_archive_name(name)) {
            out.push_back(
                ArchiveEntry{parsed->sequence, stamp_wall_clock_ms(parsed->stamp), folder / name});
        }
    }
    std::sort(out.begin(), out.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        return a.sequence != b.sequence ? a.sequence < b.sequence : a.path < b.path;
    });
    return out;
}

bool name_exists(FileSystem& files, const fs::path& path) {
    return files.lstat(path.string()).ok();
}

// Whether a name holds something that is no regular file: a symlink counts,
// since no state file is opened through one. A missing name holds nothing unusual.
bool holds_unusual(FileSystem& files, const fs::path& path) {
    const auto info = files.lstat(path.string());
    return info.ok() && info.value.type != FileType::Regular;
}

}  // namespace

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
// flush. Returns how far the zeros reached (`to` when all were written).
std::uint64_t JournalStore::write_zeros(FileHandle handle, std::uint64_t from, std::uint64_t to) {
    static const std::string zeros(kZeroChunk, '\0');
    while (from < to) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - from, kZeroChunk));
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
    if (journal_unlinked()) {
        return make_again(lines);
    }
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
    good_size_ = end;
    return JournalStatus::Ok;
}

// An archived journal keeps its text and none of the zeros after it. A cut
// that fails leaves zeros that every reader stops at: the journal is archived anyway.
void JournalStore::trim_to_text(const fs::path& path) {
    const auto opened = fs_.open_read_write(path.string(), Links::Refuse);
    if (!opened.ok()) {
        return;
    }
    const FileHandle fd = opened.value;
    const auto info = fs_.info(fd);
    if (info.ok() && info.value.type == FileType::Regular) {
        std::string chunk(kZeroChunk, '\0');
        std::uint64_t offset = 0;
        std::optional<std::uint64_t> text_end;
        while (!text_end && offset < info.value.size) {
            const auto got = fs_.read_at(fd, chunk.data(), chunk.size(), offset);
            if (!got.ok() || got.value == 0) {
                break;
            }
            const std::string_view seen(chunk.data(), got.value);
            if (const auto zero = seen.find('\0'); zero != std::string_view::npos) {
                text_end = offset + zero;
            }
            offset += got.value;
        }
        if (text_end && fs_.truncate(fd, *text_end).ok()) {
            fs_.data_sync(fd);
        }
    }
    fs_.close(fd);
}

JournalStatus JournalStore::archive_existing(std::int64_t wall_clock_ms, bool keep_current) {
    const fs::path folder = *directory_ / kArchiveFolderName;
    if (!make_archive_folder(wall_clock_ms)) {
        return JournalStatus::ArchiveFailed;
    }
    const fs::path current = *current_path();
    trim_to_text(current);
    const std::vector<ArchiveEntry> existing = list_archives(fs_, folder);
    long long sequence = existing.empty() ? 1 : existing.back().sequence + 1;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++sequence) {
        const fs::path target = folder / archive_name(sequence, wall_clock_ms);
        const SysStatus linked = fs_.link(current.string(), target.string());
        if (linked.ok()) {
            if (!keep_current && !fs_.unlink(current.string()).ok()) {
                // Two names for one journal are better than none: undo the archive name.
                fs_.unlink(target.string());
                return JournalStatus::ArchiveFailed;
            }
            fs_.sync_directory(folder.string());
            fs_.sync_directory(directory_->string());
            return JournalStatus::Ok;
        }
        if (linked.error == EEXIST) {
            continue;
        }
        // A file system without hard links: a rename that never overwrites.
        if (name_exists(fs_, target)) {
            continue;
        }
        if (!fs_.rename(current.string(), target.string()).ok()) {
            return JournalStatus::ArchiveFailed;
        }
        fs_.sync_directory(folder.string());
        fs_.sync_directory(directory_->string());
        return JournalStatus::Ok;
    }
    return JournalStatus::ArchiveFailed;
}

JournalStatus JournalStore::archive(std::int64_t wall_clock_ms) {
    const std::lock_guard lock(mutex_);
    close_locked();
    if (!directory_ || !name_exists(fs_, *current_path())) {
        return JournalStatus::Ok;
    }
    if (holds_unusual(fs_, *current_path())) {
        return set_aside_if_unusual(wall_clock_ms) ? JournalStatus::Ok
                                                   : JournalStatus::ArchiveFailed;
    }
    const JournalStatus status = archive_existing(wall_clock_ms, false);
    if (status == JournalStatus::Ok) {
        prune_archives(wall_clock_ms);
    }
    return status;
}

// Every race of the last 90 days stays. The newest 20 stay whatever their age,
// so a wall clock set years ahead cannot empty the archive.
void JournalStore::prune_archives(std::int64_t wall_clock_ms) const {
    const std::vector<ArchiveEntry> entries = list_archives(fs_, *directory_ / kArchiveFolderName);
    const std::size_t always = static_cast<std::size_t>(kArchivesAlwaysKept);
    if (entries.size() <= always) {
        return;
    }
    const std::int64_t oldest_kept = wall_clock_ms - std::int64_t{kArchiveDaysKept} * 86'400'000;
    for (std::size_t i = 0; i + always < entries.size(); ++i) {
        if (entries[i].wall_clock_ms < oldest_kept) {
            fs_.unlink(entries[i].path.string());
        }
    }
}

std::vector<fs::path> JournalStore::archives() const {
    const std::lock_guard lock(mutex_);
    std::vector<fs::path> out;
    if (directory_) {
        for (ArchiveEntry& entry : list_archives(fs_, *directory_ / kArchiveFolderName)) {
            out.push_back(std::move(entry.path));
        }
    }
    return out;
}

JournalStatus JournalStore::read_unfinished(std::string& text) const {
    const std::lock_guard lock(mutex_);
    text.clear();
    if (!directory_) {
        return JournalStatus::NoStateDirectory;
    }
    const auto opened = fs_.open_read(current_path()->string(), Links::Refuse);
    if (!opened.ok()) {
        if (opened.error == ELOOP) {
            return JournalStatus::NotAFile;  // a symlink: never read through
        }
        return opened.error == ENOENT ? JournalStatus::NoJournal : JournalStatus::ReadFailed;
    }
    const FileHandle fd = opened.value;
    const auto info = fs_.info(fd);
    if (!info.ok()) {
        fs_.close(fd);
        return JournalStatus::ReadFailed;
    }
    if (info.value.type != FileType::Regular) {
        fs_.close(fd);
        return JournalStatus::NotAFile;
    }
    if (info.value.size > kJournalReadLimit) {
        fs_.close(fd);
        return JournalStatus::TooLarge;
    }
    text.resize(static_cast<std::size_t>(info.value.size));
    std::size_t done = 0;
    while (done < text.size()) {
        const auto got = fs_.read(fd, text.data() + done, text.size() - done);
        if (!got.ok() || got.value == 0) {
            break;
        }
        done += got.value;
    }
    fs_.close(fd);
    text.resize(done);
    // The zeros after the text are room for appends, not part of the journal.
    if (const auto zero = text.find('\0'); zero != std::string::npos) {
        text.resize(zero);
    }
    return JournalStatus::Ok;
}

}  // namespace talvorn::platform
