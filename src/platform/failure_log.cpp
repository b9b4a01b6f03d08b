// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/failure_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/local_time.hpp"

namespace talvorn::platform {

namespace {

// Builds one tab-separated line per failure and appends it to a log that is rotated by size. The
// line is composed first, because its length decides whether the old log is moved aside before the
// new line goes in. Control characters in the fields become '?', so a field can't add a column or
// a second line. Failures in the logging itself come back only as false.
void append_field(std::string& line, std::string_view field) {
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        line += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
}

// Works up the path until it meets an existing folder, then creates the missing ones on the way
// back down. A relative path whose first component is missing fails, as there is no parent left to
// try.
bool make_folder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return true;
    }
    if (!folder.has_parent_path() || folder.parent_path() == folder ||
        !make_folder(folder.parent_path())) {
        return false;
    }
    // EEXIST covers another process making the folder between the check above and this call.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

FailureRecord failure_record(std::string_view context, const FileError& error) {
    FailureRecord record;
    record.operation = std::string(context) + ": " + error.operation;
    record.file = error.path;
    // Zero means no system error was recorded; strerror(0) would give a misleading success text.
    record.reason = error.error_number != 0 ? std::strerror(error.error_number) : "";
    return record;
}

std::string failure_line(std::int64_t wall_clock_ms, const FailureRecord& record) {
    std::string line = local_time_text(wall_clock_ms, {.utc_offset = true});
    line += '\t';
    append_field(line, record.operation);
    line += '\t';
    append_field(line, record.file);
    line += '\t';
    append_field(line, record.reason);
    line += '\n';
    return line;
}

bool append_failure(const std::filesystem::path& log, std::int64_t wall_clock_ms,
                    const FailureRecord& record, std::uintmax_t limit) {
    if (log.empty() || !make_folder(log.parent_path())) {
        return false;
    }
    const std::string line = failure_line(wall_clock_ms, record);
    struct stat existing {};
    // With a limit of 1,048,576, a log of 1,048,500 bytes and a line of 100 make 1,048,600, so the
    // log is moved first. A log that doesn't exist yet fails lstat and skips this.
    if (::lstat(log.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        static_cast<std::uintmax_t>(existing.st_size) + line.size() > limit) {
        const std::filesystem::path old = log.string() + ".1";
        ::rename(log.c_str(), old.c_str());
    }
    const int fd = ::open(
        log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat opened {};
    // Checks the descriptor rather than the name, which may have come to mean something else since
    // lstat.
    bool written = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    std::size_t done = 0;
    while (written && done < line.size()) {
        const ssize_t wrote = ::write(fd, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A short write goes round again for the rest; an error or a count of zero ends the loop
        // as a failure.
        written = wrote > 0;
        done += written ? static_cast<std::size_t>(wrote) : 0;
    }
    // close comes first in the expression so that it runs even when the write has failed.
    written = ::close(fd) == 0 && written;
    return written;
}

bool append_failure_now(const std::filesystem::path& log, const FailureRecord& record) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return append_failure(log, static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                          record);
}

}  // namespace talvorn::platform
