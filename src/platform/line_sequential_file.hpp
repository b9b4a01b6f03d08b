// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file_writer.hpp"
#include "platform/file_status.hpp"
#include "platform/file_system.hpp"

namespace talvorn::platform {

// A text file written one record per line: trailing blanks are dropped and
// each line ends with CR LF. The file is created new and replaces any file of
// that name only when it is closed; until then, and after any failed write,
// the old file stays as it was.
class LineSequentialFile {
  public:
    explicit LineSequentialFile(FileSystem& fs) : writer_(fs) {}
    // A file never closed is abandoned (close it to keep it).
    ~LineSequentialFile() = default;

    FileStatus open_output(const std::filesystem::path& path);
    FileStatus write(std::string_view record);
    // Makes the file appear under its name. Fails after any failed write.
    FileStatus close();

    bool is_open() const { return open_; }
    // The first failure since open, with its operation, file and reason.
    const std::optional<FileError>& error() const { return writer_.error(); }

  private:
    FileStatus failure() const;

    AtomicFileWriter writer_;
    bool open_ = false;
};

// The bytes of one record as stored: trailing blanks dropped, CR LF added.
std::string line_sequential_record(std::string_view record);

// Creates `path` holding `records`, one line each, in as few writes as the
// system allows (a save of 999 lines is one write). nullopt on success; on
// failure the old file is as it was. With ExistingFile::Keep a file under the
// name is never replaced (the error is EEXIST).
std::optional<FileError> write_line_sequential_file(FileSystem& fs,
                                                    const std::filesystem::path& path,
                                                    const std::vector<std::string>& records,
                                                    ExistingFile existing = ExistingFile::Replace);

}  // namespace talvorn::platform
