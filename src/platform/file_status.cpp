// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_status.hpp"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace talvorn::platform {

// Turns errno values into two-character statuses and statuses into text. The two mappers keep the
// errno beside the code, so describe() can add the system's words, while comparing statuses looks
// at the code alone.
std::string FileStatus::describe() const {
    std::string text(code());
    if (error_number_ != 0) {
        text += " (";
        text += std::strerror(error_number_);
        text += ")";
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const FileStatus& status) {
    return out << status.describe();
}

namespace {

bool is_permission_error(int error_number) {
    return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}

}  // namespace

// ENOTDIR counts as missing too: a path that runs through a plain file can't lead to an existing
// one.
FileStatus open_failure_status(int error_number) {
    if (error_number == ENOENT || error_number == ENOTDIR) {
        return {file_status::kFileMissing, error_number};
    }
    if (is_permission_error(error_number)) {
        return {file_status::kNoPermission, error_number};
    }
    return {file_status::kIoError, error_number};
}

FileStatus write_failure_status(int error_number) {
    if (is_permission_error(error_number)) {
        return {file_status::kNoPermission, error_number};
    }
    // A used-up quota and a file grown past the size limit are reported like a full disk. ENOENT
    // gets no case of its own here and ends as "30".
    if (error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG) {
        return {file_status::kOutOfSpace, error_number};
    }
    return {file_status::kIoError, error_number};
}

}  // namespace talvorn::platform
