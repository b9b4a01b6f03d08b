// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_error.hpp"

namespace talvorn::platform {

// What failed, where, and the system's reason: one line of the failure log,
// so that a "FILE SAVE FAILED" can be explained after the race.
struct FailureRecord {
    std::string operation;  // "save: rename", "print: submit", "journal: write", ...
    std::string file;       // the file, folder or print destination
    std::string reason;     // the system's words: strerror, the scheduler's answer
};

// The log lives in the state directory beside the race journal.
inline constexpr std::string_view kFailureLogName = "talvorn.log";
// Past this size the log is moved to talvorn.log.1 (one old log is kept).
inline constexpr std::uintmax_t kFailureLogLimit = 1u << 20;

// `context` names what the program was doing ("save", "copy to drive A:").
FailureRecord failure_record(std::string_view context, const FileError& error);

// "2026-12-18T14:02:11+01:00<TAB>operation<TAB>file<TAB>reason": local wall-clock
// time with its UTC offset; tabs and other control characters in a field become '?'.
std::string failure_line(std::int64_t wall_clock_ms, const FailureRecord& record);

// Appends one line to the log at `log` (its folder made 0700, the file 0600),
// first rotating it when the line would take it past `limit`. Only a regular
// file is written to; the log never follows a symbolic link or blocks on a
// FIFO. Returns whether the line was written; a failure to log is never told.
bool append_failure(const std::filesystem::path& log, std::int64_t wall_clock_ms,
                    const FailureRecord& record, std::uintmax_t limit = kFailureLogLimit);

// The same, at the wall clock's time now, for code that is given no clock.
bool append_failure_now(const std::filesystem::path& log, const FailureRecord& record);

}  // namespace talvorn::platform
