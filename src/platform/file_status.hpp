// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

namespace talvorn::platform {

// The two-character status every file operation gives, with the system's
// errno behind it when there is one:
//   "00" success            "10" end of file
//   "21" rewrite key differs from the record read
//   "22" duplicate key      "23" no record with that key
//   "30" I/O error (or a file the handler refuses to extend)
//   "34" out of space       "35" file missing         "37" no permission
//   "41" already open       "42" not open             "43" rewrite without a read
class FileStatus {
  public:
    constexpr FileStatus() = default;
    constexpr FileStatus(std::string_view code, int error_number = 0)
        : code_{code.size() > 0 ? code[0] : '0', code.size() > 1 ? code[1] : '0'},
          error_number_(error_number) {}

    std::string_view code() const { return {code_.data(), code_.size()}; }
    char first() const { return code_[0]; }
    bool ok() const { return code_[0] == '0' && code_[1] == '0'; }
    int error_number() const { return error_number_; }
    // "30 (No space left on device)" for messages and test failures.
    std::string describe() const;

    friend bool operator==(const FileStatus& a, const FileStatus& b) { return a.code_ == b.code_; }

  private:
    std::array<char, 2> code_{'0', '0'};
    int error_number_ = 0;
};

inline bool operator==(const FileStatus& status, std::string_view code) {
    return status.code() == code;
}

std::ostream& operator<<(std::ostream& out, const FileStatus& status);

namespace file_status {
inline constexpr std::string_view kSuccess = "00";
inline constexpr std::string_view kEndOfFile = "10";
inline constexpr std::string_view kKeyChanged = "21";
inline constexpr std::string_view kDuplicateKey = "22";
inline constexpr std::string_view kNoRecord = "23";
inline constexpr std::string_view kIoError = "30";
inline constexpr std::string_view kOutOfSpace = "34";
inline constexpr std::string_view kFileMissing = "35";
inline constexpr std::string_view kNoPermission = "37";
inline constexpr std::string_view kAlreadyOpen = "41";
inline constexpr std::string_view kNotOpen = "42";
inline constexpr std::string_view kNoRecordRead = "43";
}  // namespace file_status

// The status for a failed open of an existing file: "35", "37" or "30".
FileStatus open_failure_status(int error_number);
// The status for a failed create, write, sync, close or rename: "37", "34" or "30".
FileStatus write_failure_status(int error_number);

}  // namespace talvorn::platform
