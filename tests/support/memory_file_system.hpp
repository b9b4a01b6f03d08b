// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_system.hpp"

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

    platform::SysValue<platform::TempFile> create_temp(
        const std::string& directory, const std::string& name_hint,
        platform::FileAccess access = platform::FileAccess::Usual) override;
    platform::SysValue<platform::FileHandle> open_read(
        const std::string& path, platform::Links links = platform::Links::Follow) override;
    platform::SysValue<platform::FileHandle> open_read_write(
        const std::string& path, platform::Links links = platform::Links::Follow) override;
    platform::SysValue<std::size_t> read(platform::FileHandle handle, void* data,
                                         std::size_t size) override;
    platform::SysValue<std::size_t> read_at(platform::FileHandle handle, void* data,
                                            std::size_t size, std::uint64_t offset) override;
    platform::SysValue<std::size_t> write(platform::FileHandle handle, const void* data,
                                          std::size_t size) override;
    platform::SysValue<std::size_t> write_at(platform::FileHandle handle, const void* data,
                                             std::size_t size, std::uint64_t offset) override;
    platform::SysStatus truncate(platform::FileHandle handle, std::uint64_t size) override;
    platform::SysValue<platform::FileInfo> info(platform::FileHandle handle) override;
    platform::SysStatus sync(platform::FileHandle handle) override;
    platform::SysStatus close(platform::FileHandle handle) override;
    platform::SysStatus rename(const std::string& from, const std::string& to) override;
    platform::SysStatus unlink(const std::string& path) override;
    platform::SysValue<platform::FileInfo> stat(const std::string& path) override;
    bool is_writable_directory(const std::string& path) override;
    platform::SysStatus data_sync(platform::FileHandle handle) override;
    platform::SysStatus sync_directory(const std::string& path) override;
    platform::SysStatus make_directory(const std::string& path, unsigned mode) override;
    platform::SysStatus link(const std::string& from, const std::string& to) override;
    platform::SysValue<platform::FileInfo> lstat(const std::string& path) override;
    platform::SysValue<std::vector<std::string>> list_directory(const std::string& path) override;
    platform::SysValue<platform::FileHandle> open_or_create(const std::string& path) override;
    platform::SysStatus try_lock(platform::FileHandle handle) override;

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
