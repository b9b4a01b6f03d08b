// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/line_sequential_file.hpp"

#include <cerrno>

namespace talvorn::platform {

// Writes text records as lines, either one at a time through LineSequentialFile or all together
// with write_line_sequential_file. Both go through line_sequential_record, so "AB  " is stored as
// "AB" plus CR LF, and a blank or empty record as CR LF alone. For LineSequentialFile the order is
// open_output, write, close: the lines go to the writer, and close commits them.
std::string line_sequential_record(std::string_view record) {
    const auto last = record.find_last_not_of(' ');
    std::string line(last == std::string_view::npos ? std::string_view{}
                                                    : record.substr(0, last + 1));
    line += "\r\n";
    return line;
}

FileStatus LineSequentialFile::open_output(const std::filesystem::path& path) {
    if (open_) {
        return {file_status::kAlreadyOpen};
    }
    if (!writer_.open(path)) {
        return failure();
    }
    open_ = true;
    return {};
}

FileStatus LineSequentialFile::write(std::string_view record) {
    if (!open_) {
        return {file_status::kNotOpen};
    }
    if (!writer_.write(line_sequential_record(record))) {
        return failure();
    }
    return {};
}

FileStatus LineSequentialFile::close() {
    if (!open_) {
        return {file_status::kNotOpen};
    }
    // Cleared before the commit, so a failed close is final: a second one answers kNotOpen.
    open_ = false;
    if (!writer_.commit()) {
        return failure();
    }
    return {};
}

FileStatus LineSequentialFile::failure() const {
    // EIO stands in when the writer reports failure without an error of its own.
    const int error_number = writer_.error() ? writer_.error()->error_number : EIO;
    return write_failure_status(error_number);
}

std::optional<FileError> write_line_sequential_file(FileSystem& fs,
                                                    const std::filesystem::path& path,
                                                    const std::vector<std::string>& records,
                                                    ExistingFile existing) {
    std::string contents;
    for (const auto& record : records) {
        contents += line_sequential_record(record);
    }
    return replace_file(fs, path, contents, existing);
}

}  // namespace talvorn::platform
