// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_system.hpp"
#include "support/file_system_overrides.hpp"

namespace talvorn::testing {

// A file system held in memory, with the POSIX calls' meaning: reads past
// the end give 0 bytes, writes past it fill the gap with zeros, rename
// replaces the target. Fuzz targets run thousands of saves a second on it,
// with no disk and no sync in the way; a FaultInjectingFileSystem can plant
// failures on it as on the real one. One thread at a time.
class MemoryFileSystem final : public platform::FileSystem {
  public:
    MemoryFileSystem() { directories.insert("/mem"); }

    std::map<std::string, std::string> files;  // path -> contents
    std::set<std::string> directories;

    TALVORN_TEST_FILE_SYSTEM_OVERRIDES

    int open_handles() const { return static_cast<int>(open_.size()); }

  private:
    struct OpenFile {
        std::string path;
        std::uint64_t position = 0;
        bool writable = false;
    };

    OpenFile* find(platform::FileHandle handle);
    platform::SysValue<platform::FileHandle> open(const std::string& path, bool writable);

    std::map<platform::FileHandle, OpenFile> open_;
    platform::FileHandle next_handle_ = 3;
    int next_temp_ = 0;
};

}  // namespace talvorn::testing
