// SPDX-License-Identifier: GPL-3.0-or-later
// The journal store's reading of an unfinished journal.
#include "platform/journal_store.hpp"

#include "platform/journal_names.hpp"

#include <cerrno>
#include <string>

namespace talvorn::platform {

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
