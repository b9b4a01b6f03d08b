// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file_error.hpp"
#include "platform/file_status.hpp"
#include "platform/file_system.hpp"

namespace talvorn::platform {

// A keyed file in its simplest form: 64-byte records back to back, no header,
// the key is the first 2 bytes. Another program makes the file; this one only
// opens an existing file for input and output, and changes it in place.
//
// A file whose size is not a whole number of records is read up to its last
// whole record and never extended, so it is damaged no further. When two
// records share a key, the first one is the one read and rewritten.
class KeyedFile {
  public:
    static constexpr std::size_t kRecordLength = 64;
    static constexpr std::size_t kKeyLength = 2;
    using Record = std::array<char, kRecordLength>;

    explicit KeyedFile(FileSystem& fs) : fs_(fs) {}
    ~KeyedFile();
    KeyedFile(const KeyedFile&) = delete;
    KeyedFile& operator=(const KeyedFile&) = delete;

    // "35" when the file does not exist, "37" when it may not be changed.
    FileStatus open_io(const std::filesystem::path& path);
    // The first record with the key ("23" when there is none).
    FileStatus read(std::string_view key, Record& record);
    // Adds a record at the end ("22" when its key is taken). A failed append
    // leaves no piece of the record behind.
    FileStatus write(const Record& record);
    // Replaces the record last read, in place; its key must not change ("21").
    FileStatus rewrite(const Record& record);
    // Puts any change on the device, then releases the file.
    FileStatus close();

    bool is_open() const { return handle_ >= 0; }
    const std::optional<FileError>& error() const { return error_; }

  private:
    // Finds the first record with `key`; its offset stays empty when there is none.
    FileStatus find(std::string_view key, std::optional<std::uint64_t>& offset, Record& record);
    FileStatus write_whole(const Record& record, std::uint64_t offset);
    FileStatus io_failure(const char* operation, int error_number);

    FileSystem& fs_;
    FileHandle handle_ = -1;
    std::string path_;
    std::optional<std::uint64_t> last_read_offset_;
    Record last_read_{};
    bool changed_ = false;  // a write reached the file since open: sync it at close
    std::optional<FileError> error_;
};

// A record of blanks with the given key.
KeyedFile::Record blank_keyed_record(std::string_view key);

}  // namespace talvorn::platform
