// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the journal store's own files share (journal_store*.cpp); nothing else
// includes this.

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/file_system.hpp"

namespace talvorn::platform::journal_store_parts {

inline constexpr int kNameAttempts = 1000;
inline constexpr std::size_t kZeroChunk = 64 * 1024;
// The journal's zeros are written a page at a time, on page boundaries: the
// page cache then holds them in single pages, and an append dirties (and its
// sync writes) only the page or two its line touches. Written in larger
// pieces, a kernel that caches files in large folios kept them in folios of
// up to 64 KiB, and every sync of one line wrote its whole folio.
inline constexpr std::size_t kZeroPiece = 4096;

inline bool name_exists(FileSystem& files, const std::filesystem::path& path) {
    return files.lstat(path.string()).ok();
}

// Whether a name holds something that is no regular file: a symlink counts,
// since no state file is opened through one. A missing name holds nothing unusual.
inline bool holds_unusual(FileSystem& files, const std::filesystem::path& path) {
    const auto info = files.lstat(path.string());
    return info.ok() && info.value.type != FileType::Regular;
}

inline std::int64_t wall_clock_now_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace talvorn::platform::journal_store_parts
