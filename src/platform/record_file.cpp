// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/record_file.hpp"

#include <cerrno>

namespace talvorn::platform {

// Writes or reads fixed-length records through one object, which is in one mode at a time: closed,
// output or input. Output goes through the atomic writer and is committed by close(); input is
// read straight from a file handle. A call made in the wrong mode returns a status and leaves
// error_ alone, while a failed file operation also records its details there.
RecordFile::RecordFile(FileSystem& fs, std::size_t record_length)
    : fs_(fs), record_length_(record_length), writer_(fs) {}

RecordFile::~RecordFile() {
    if (mode_ == Mode::Input) {
        fs_.close(input_);
    }
    // An output file never closed is abandoned by the writer.
}

FileStatus RecordFile::open_output(const std::filesystem::path& path) {
    if (mode_ != Mode::Closed) {
        return {file_status::kAlreadyOpen};
    }
    error_.reset();
    if (!writer_.open(path)) {
        return output_failure();
    }
    mode_ = Mode::Output;
    return {};
}

FileStatus RecordFile::write(std::string_view record) {
    if (mode_ != Mode::Output) {
        return {file_status::kNotOpen};
    }
    // With a length of 5, "AB" is stored as "AB" and three blanks, and "ABCDEFG" as "ABCDE".
    std::string stored(record.substr(0, record_length_));
    stored.resize(record_length_, ' ');
    if (!writer_.write(stored)) {
        return output_failure();
    }
    return {};
}

FileStatus RecordFile::open_input(const std::filesystem::path& path) {
    if (mode_ != Mode::Closed) {
        return {file_status::kAlreadyOpen};
    }
    error_.reset();
    auto opened = fs_.open_read(path.string());
    if (!opened.ok()) {
        error_ = FileError{"open", path.string(), opened.error};
        return open_failure_status(opened.error);
    }
    input_ = opened.value;
    input_path_ = path.string();
    mode_ = Mode::Input;
    return {};
}

FileStatus RecordFile::read_next(std::string& record) {
    if (mode_ != Mode::Input) {
        return {file_status::kNotOpen};
    }
    record.assign(record_length_, ' ');
    std::size_t filled = 0;
    // One read may return fewer bytes than asked, so reading goes on until the record is full: 50
    // bytes and then 30 make one record of 80. In a file of 200 bytes, the 40 left after two such
    // records are dropped as end of file.
    while (filled < record_length_) {
        auto got = fs_.read(input_, record.data() + filled, record_length_ - filled);
        if (!got.ok()) {
            error_ = FileError{"read", input_path_, got.error};
            return {file_status::kIoError, got.error};
        }
        if (got.value == 0) {
            record.clear();
            return {file_status::kEndOfFile};
        }
        filled += got.value;
    }
    return {};
}

FileStatus RecordFile::close() {
    const Mode mode = mode_;
    // The mode is reset first, so even a failed close leaves the object ready for another open,
    // and the destructor does not close the handle again.
    mode_ = Mode::Closed;
    if (mode == Mode::Input) {
        if (auto closed = fs_.close(input_); !closed.ok()) {
            input_ = -1;
            error_ = FileError{"close", input_path_, closed.error};
            return {file_status::kIoError, closed.error};
        }
        input_ = -1;
        return {};
    }
    if (mode == Mode::Output) {
        if (!writer_.commit()) {
            return output_failure();
        }
        return {};
    }
    return {file_status::kNotOpen};
}

FileStatus RecordFile::output_failure() {
    error_ = writer_.error();
    // EIO stands in when the writer gives no error of its own.
    return write_failure_status(error_ ? error_->error_number : EIO);
}

}  // namespace talvorn::platform
