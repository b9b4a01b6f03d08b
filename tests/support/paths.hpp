// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace talvorn::testing {

// Where the race logs the tests replay live (tests/fixtures in the checkout).
inline std::filesystem::path fixtures_dir() {
    return TALVORN_FIXTURES_DIR;
}
inline std::filesystem::path source_dir() {
    return TALVORN_SOURCE_DIR;
}

// A fresh empty directory under the system's temporary directory, removed on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace talvorn::testing
