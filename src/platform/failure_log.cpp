// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/failure_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace talvorn::platform {

namespace {

void append_field(std::string& line, std::string_view field) {
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        line += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
}

std::string local_time_with_offset(std::int64_t wall_clock_ms) {
    const std::time_t seconds = static_cast<std::time_t>(wall_clock_ms / 1000);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return "?";
    }
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // %z gives "+0100"; the journal's form, and ISO 8601's, is "+01:00".
    const int offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
    const int magnitude = (offset_minutes < 0 ? -offset_minutes : offset_minutes) % (100 * 60);
    char offset[8];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return std::string(stamp) + offset;
}

bool make_folder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return true;
    }
    if (!folder.has_parent_path() || folder.parent_path() == folder ||
        !make_folder(folder.parent_path())) {
        return false;
    }
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

FailureRecord failure_record(std::string_view context, const FileError& error) {
    FailureRecord record;
    record.operation = std::string(context) + ": " + error.operation;
    record.file = error.path;
    record.reason = error.error_number != 0 ? std::strerror(error.error_number) : "";
    return record;
}

std::string failure_line(std::int64_t wall_clock_ms, const FailureRecord& record) {
    std::string line = local_time_with_offset(wall_clock_ms);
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
    bool written = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    std::size_t done = 0;
    while (written && done < line.size()) {
        const ssize_t wrote = ::write(fd, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        written = wrote > 0;
        done += written ? static_cast<std::size_t>(wrote) : 0;
    }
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
