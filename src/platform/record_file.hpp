// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file_writer.hpp"
#include "platform/file_status.hpp"
#include "platform/file_system.hpp"

namespace talvorn::platform {

// A sequential file of fixed-length records stored back to back, with no
// separators. Written new (the file appears under its name when closed, and
// a failed write leaves any earlier file as it was), then read back from the
// start as often as needed.
class RecordFile {
  public:
    RecordFile(FileSystem& fs, std::size_t record_length);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    FileStatus open_output(const std::filesystem::path& path);
    // Appends one record: cut to the record length, or padded with blanks.
    FileStatus write(std::string_view record);

    FileStatus open_input(const std::filesystem::path& path);
    // The next record; "10" at the end of the file. A short piece after the
    // last whole record is not a record and also reads as the end.
    FileStatus read_next(std::string& record);

    // Output: makes the file appear under its name (fails after any failed write).
    // Input: releases the file.
    FileStatus close();

    std::size_t record_length() const { return record_length_; }
    bool is_open() const { return mode_ != Mode::Closed; }
    // The last failure with its operation, file and reason.
    const std::optional<FileError>& error() const { return error_; }

  private:
    enum class Mode { Closed, Output, Input };

    FileStatus output_failure();

    FileSystem& fs_;
    std::size_t record_length_;
    Mode mode_ = Mode::Closed;
    AtomicFileWriter writer_;
    FileHandle input_ = -1;
    std::string input_path_;
    std::optional<FileError> error_;
};

}  // namespace talvorn::platform
