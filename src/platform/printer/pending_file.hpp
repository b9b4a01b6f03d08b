// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/atomic_file_writer.hpp"
#include "platform/file_system.hpp"

namespace talvorn::platform {

// A print file being made: created beside the target when the job opens, so a
// directory that takes no file fails the open and not the close, and written
// whole by the one replacing write (temporary file, sync, rename, directory
// sync) when the job closes. A failed or abandoned job leaves the old file whole.
class PendingFile {
  public:
    // Creates the temporary file; nullptr when the target's directory does not take it.
    static std::unique_ptr<PendingFile> create(FileSystem& fs, const std::filesystem::path& target);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Writes the contents and makes them the target's, durably.
    bool commit(std::string_view contents);

  private:
    explicit PendingFile(FileSystem& fs) : writer_(fs) {}
    AtomicFileWriter writer_;
};

}  // namespace talvorn::platform
