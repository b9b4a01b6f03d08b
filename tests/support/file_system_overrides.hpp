// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.hpp"

// Every call of platform::FileSystem, declared as an override, for the test
// file systems (in namespace talvorn::testing) that implement them all: one
// list, so that a call the seam gains is declared here once.
#define TALVORN_TEST_FILE_SYSTEM_OVERRIDES                                                         \
    platform::SysValue<platform::TempFile> create_temp(                                            \
        const std::string& directory, const std::string& name_hint,                                \
        platform::FileAccess access = platform::FileAccess::Usual) override;                       \
    platform::SysValue<platform::FileHandle> open_read(                                            \
        const std::string& path, platform::Links links = platform::Links::Follow) override;        \
    platform::SysValue<platform::FileHandle> open_read_write(                                      \
        const std::string& path, platform::Links links = platform::Links::Follow) override;        \
    platform::SysValue<std::size_t> read(platform::FileHandle handle, void* data,                  \
                                         std::size_t size) override;                               \
    platform::SysValue<std::size_t> read_at(platform::FileHandle handle, void* data,               \
                                            std::size_t size, std::uint64_t offset) override;      \
    platform::SysValue<std::size_t> write(platform::FileHandle handle, const void* data,           \
                                          std::size_t size) override;                              \
    platform::SysValue<std::size_t> write_at(platform::FileHandle handle, const void* data,        \
                                             std::size_t size, std::uint64_t offset) override;     \
    platform::SysStatus truncate(platform::FileHandle handle, std::uint64_t size) override;        \
    platform::SysValue<platform::FileInfo> info(platform::FileHandle handle) override;             \
    platform::SysStatus sync(platform::FileHandle handle) override;                                \
    platform::SysStatus close(platform::FileHandle handle) override;                               \
    platform::SysStatus rename(const std::string& from, const std::string& to) override;           \
    platform::SysStatus unlink(const std::string& path) override;                                  \
    platform::SysValue<platform::FileInfo> stat(const std::string& path) override;                 \
    bool is_writable_directory(const std::string& path) override;                                  \
    platform::SysStatus data_sync(platform::FileHandle handle) override;                           \
    platform::SysStatus sync_directory(const std::string& path) override;                          \
    platform::SysStatus make_directory(const std::string& path, unsigned mode) override;           \
    platform::SysStatus link(const std::string& from, const std::string& to) override;             \
    platform::SysValue<platform::FileInfo> lstat(const std::string& path) override;                \
    platform::SysValue<std::vector<std::string>> list_directory(const std::string& path) override; \
    platform::SysValue<platform::FileHandle> open_or_create(const std::string& path) override;     \
    platform::SysStatus try_lock(platform::FileHandle handle) override;
