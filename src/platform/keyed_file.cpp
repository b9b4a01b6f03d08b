// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keyed_file.hpp"

#include <algorithm>
#include <cerrno>

namespace talvorn::platform {

namespace {

// Looks up, appends and replaces fixed-length records in a file reached through a FileSystem
// handle. open_io must succeed first; without it read, write, rewrite and close answer kNotOpen.
// read and write both go through find, a scan from the start of the file, so a lookup costs more
// as the file grows. read keeps the record and its offset for rewrite, which puts the new bytes at
// that offset. write and rewrite share write_whole, which marks the file as changed so that close
// knows to sync it.
constexpr std::size_t kRecordsPerRead = 64;

// Pads or cuts a key to kKeyLength: "7" becomes "7 ", "123" becomes "12", and an empty key becomes
// two blanks. find and blank_keyed_record both use it, so a short key matches the record made from
// it.
std::array<char, KeyedFile::kKeyLength> key_of(std::string_view key) {
    std::array<char, KeyedFile::kKeyLength> padded{' ', ' '};
    std::copy_n(key.begin(), std::min(key.size(), padded.size()), padded.begin());
    return padded;
}

bool has_key(const char* record, const std::array<char, KeyedFile::kKeyLength>& key) {
    return std::equal(key.begin(), key.end(), record);
}

}  // namespace

KeyedFile::Record blank_keyed_record(std::string_view key) {
    KeyedFile::Record record;
    record.fill(' ');
    const auto padded = key_of(key);
    std::copy(padded.begin(), padded.end(), record.begin());
    return record;
}

KeyedFile::~KeyedFile() {
    if (is_open()) {
        fs_.close(handle_);
    }
}

FileStatus KeyedFile::open_io(const std::filesystem::path& path) {
    if (is_open()) {
        return {file_status::kAlreadyOpen};
    }
    // close() leaves error_ set so that the caller can still read it; it is dropped here, at the
    // next open.
    error_.reset();
    last_read_offset_.reset();
    changed_ = false;
    path_ = path.string();
    auto opened = fs_.open_read_write(path_);
    if (!opened.ok()) {
        error_ = FileError{"open", path_, opened.error};
        return open_failure_status(opened.error);
    }
    auto info = fs_.info(opened.value);
    // The record arithmetic needs a regular file, so anything else is refused with EINVAL. The
    // handle is closed here because handle_ does not hold it yet.
    if (!info.ok() || info.value.type != FileType::Regular) {
        const int error_number = info.ok() ? EINVAL : info.error;
        fs_.close(opened.value);
        error_ = FileError{"open", path_, error_number};
        return {file_status::kIoError, error_number};
    }
    handle_ = opened.value;
    return {};
}

FileStatus KeyedFile::find(std::string_view key, std::optional<std::uint64_t>& offset,
                           Record& record) {
    offset.reset();
    auto info = fs_.info(handle_);
    if (!info.ok()) {
        return io_failure("read", info.error);
    }
    // A size of 200 gives 200 - 8 = 192 bytes, three whole records; the tail of 8 is not searched.
    const std::uint64_t whole_bytes = info.value.size - info.value.size % kRecordLength;
    const auto wanted = key_of(key);
    std::array<char, kRecordLength * kRecordsPerRead> buffer;
    std::uint64_t position = 0;
    while (position < whole_bytes) {
        const std::size_t chunk = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), whole_bytes - position));
        std::size_t filled = 0;
        // read_at may return fewer bytes than asked, so the chunk is filled in steps before its
        // records are compared.
        while (filled < chunk) {
            auto got =
                fs_.read_at(handle_, buffer.data() + filled, chunk - filled, position + filled);
            if (!got.ok()) {
                return io_failure("read", got.error);
            }
            if (got.value == 0) {
                break;  // the file shrank under us: what is left is all there is
            }
            filled += got.value;
        }
        // After a short fill only complete records count: with 100 bytes filled, the one at 0 is
        // compared and the 36 bytes after it are not.
        for (std::size_t at = 0; at + kRecordLength <= filled; at += kRecordLength) {
            if (has_key(buffer.data() + at, wanted)) {
                std::copy_n(buffer.data() + at, kRecordLength, record.begin());
                offset = position + at;
                return {};
            }
        }
        if (filled < chunk) {
            break;
        }
        position += chunk;
    }
    return {file_status::kNoRecord};
}

FileStatus KeyedFile::read(std::string_view key, Record& record) {
    if (!is_open()) {
        return {file_status::kNotOpen};
    }
    std::optional<std::uint64_t> offset;
    // find fills a local, so on failure the caller's record and the last read stay as they were.
    Record found{};
    FileStatus status = find(key, offset, found);
    if (!status.ok()) {
        return status;
    }
    record = found;
    last_read_ = found;
    last_read_offset_ = offset;
    return {};
}

FileStatus KeyedFile::write(const Record& record) {
    if (!is_open()) {
        return {file_status::kNotOpen};
    }
    std::optional<std::uint64_t> offset;
    Record existing{};
    const FileStatus found = find(std::string_view(record.data(), kKeyLength), offset, existing);
    if (found.ok()) {
        return {file_status::kDuplicateKey};
    }
    // Only kNoRecord shows that the key is free; after an I/O error a duplicate could still be
    // there.
    if (found != file_status::kNoRecord) {
        return found;
    }
    auto info = fs_.info(handle_);
    if (!info.ok()) {
        return io_failure("write", info.error);
    }
    const std::uint64_t size = info.value.size;
    if (size % kRecordLength != 0) {
        // A record added after a broken tail would be misaligned for ever.
        error_ = FileError{"add a record to (its size is not a whole number of records)", path_, 0};
        return {file_status::kIoError};
    }
    const FileStatus written = write_whole(record, size);
    if (!written.ok()) {
        // Take back any piece of the record that reached the file.
        fs_.truncate(handle_, size);
    }
    return written;
}

FileStatus KeyedFile::rewrite(const Record& record) {
    if (!is_open()) {
        return {file_status::kNotOpen};
    }
    if (!last_read_offset_) {
        return {file_status::kNoRecordRead};
    }
    if (!std::equal(record.begin(), record.begin() + kKeyLength, last_read_.begin())) {
        return {file_status::kKeyChanged};
    }
    const FileStatus written = write_whole(record, *last_read_offset_);
    if (written.ok()) {
        last_read_ = record;
    }
    return written;
}

FileStatus KeyedFile::write_whole(const Record& record, std::uint64_t offset) {
    std::size_t done = 0;
    // Set before the first write_at, since a write that fails part-way may already have put bytes
    // in the file.
    changed_ = true;
    while (done < kRecordLength) {
        auto wrote =
            fs_.write_at(handle_, record.data() + done, kRecordLength - done, offset + done);
        if (!wrote.ok()) {
            error_ = FileError{"write", path_, wrote.error};
            return write_failure_status(wrote.error);
        }
        // Zero bytes without an error would keep this loop running for ever, so it is reported as
        // a full disk.
        if (wrote.value == 0) {
            error_ = FileError{"write", path_, ENOSPC};
            return write_failure_status(ENOSPC);
        }
        done += wrote.value;
    }
    return {};
}

FileStatus KeyedFile::close() {
    if (!is_open()) {
        return {file_status::kNotOpen};
    }
    // State is cleared before the calls that can fail: whatever they return, is_open() is false
    // and the destructor will not close the handle a second time.
    const FileHandle handle = handle_;
    const bool changed = changed_;
    handle_ = -1;
    changed_ = false;
    last_read_offset_.reset();
    if (changed) {
        if (auto synced = fs_.sync(handle); !synced.ok()) {
            fs_.close(handle);
            return io_failure("sync", synced.error);
        }
    }
    if (auto closed = fs_.close(handle); !closed.ok()) {
        return io_failure("close", closed.error);
    }
    return {};
}

FileStatus KeyedFile::io_failure(const char* operation, int error_number) {
    error_ = FileError{operation, path_, error_number};
    return {file_status::kIoError, error_number};
}

}  // namespace talvorn::platform
