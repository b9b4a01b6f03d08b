// SPDX-License-Identifier: GPL-3.0-or-later
// The journal store's archive: naming an ended journal into it, listing and
// pruning what it keeps.
#include "platform/journal_store.hpp"

#include "platform/journal_names.hpp"
#include "platform/journal_store_parts.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvorn::platform {

namespace fs = std::filesystem;
using namespace journal_store_parts;

namespace {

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

}  // namespace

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

}  // namespace talvorn::platform
