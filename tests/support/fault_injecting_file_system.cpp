// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fault_injecting_file_system.hpp"

#include <algorithm>

namespace talvorn::testing {

using platform::FileHandle;
using platform::FileInfo;
using platform::SysStatus;
using platform::SysValue;
using platform::TempFile;

// Puts each file system call through hit(), which counts it, logs it with its path and looks for a
// planned fault before the backing file system is reached. A fault normally ends the call with its
// error; on reads and writes a short_count instead trims the size passed on. Calls by handle are
// matched on the path remembered when the handle was opened, so opens record it and close drops
// it. The mutex guards the counts, history, faults, paths and hooks, and is released before the
// backing file system runs.
std::optional<Fault> FaultInjectingFileSystem::hit(FsCall call, const std::string& path) {
    const std::lock_guard lock(mutex_);
    ++counts_[static_cast<std::size_t>(call)];
    history_.emplace_back(call, path);
    const Fault* chosen = nullptr;
    for (auto& planned : faults_) {
        // An empty path_contains matches any path, because find() of an empty string gives 0. A
        // handle of unknown path arrives here as "", so only faults without a path filter can hit
        // it.
        if (planned.fault.call != call ||
            path.find(planned.fault.path_contains) == std::string::npos) {
            continue;
        }
        // Counted even after another fault was chosen, so the loop must not stop early. With
        // faults on Write at nth 1 and nth 2, the first write brings both to 1 and takes the first
        // fault; the second write brings both to 2 and takes the second. Stopping at the first
        // match would delay the second fault to the third write.
        ++planned.seen;
        // When several faults are due on one call, the one added first wins.
        if (chosen == nullptr && (planned.fault.nth == 0 || planned.fault.nth == planned.seen)) {
            chosen = &planned.fault;
        }
    }
    if (chosen == nullptr) {
        return std::nullopt;
    }
    // Copied while the lock is held: a later add_fault() may move the vector's elements and leave
    // the pointer dangling.
    return *chosen;
}

void FaultInjectingFileSystem::remember(FileHandle handle, const std::string& path) {
    const std::lock_guard lock(mutex_);
    // Overwrites any older entry, so a handle number used again gets its new path.
    paths_[handle] = path;
}

void FaultInjectingFileSystem::forget(FileHandle handle) {
    const std::lock_guard lock(mutex_);
    paths_.erase(handle);
}

std::string FaultInjectingFileSystem::path_of(FileHandle handle) const {
    const std::lock_guard lock(mutex_);
    const auto found = paths_.find(handle);
    return found == paths_.end() ? std::string() : found->second;
}

SysValue<TempFile> FaultInjectingFileSystem::create_temp(const std::string& directory,
                                                         const std::string& name_hint,
                                                         platform::FileAccess access) {
    if (const auto fault = hit(FsCall::CreateTemp, directory + "/" + name_hint)) {
        return {{}, fault->error};
    }
    auto made = backing_.create_temp(directory, name_hint, access);
    if (made.ok()) {
        remember(made.value.handle, made.value.path);
    }
    return made;
}

SysValue<FileHandle> FaultInjectingFileSystem::open_read(const std::string& path,
                                                         platform::Links links) {
    if (const auto fault = hit(FsCall::OpenRead, path)) {
        return {-1, fault->error};
    }
    auto opened = backing_.open_read(path, links);
    if (opened.ok()) {
        remember(opened.value, path);
    }
    return opened;
}

SysValue<FileHandle> FaultInjectingFileSystem::open_read_write(const std::string& path,
                                                               platform::Links links) {
    if (const auto fault = hit(FsCall::OpenReadWrite, path)) {
        return {-1, fault->error};
    }
    auto opened = backing_.open_read_write(path, links);
    if (opened.ok()) {
        remember(opened.value, path);
    }
    return opened;
}

SysValue<std::size_t> FaultInjectingFileSystem::read(FileHandle handle, void* data,
                                                     std::size_t size) {
    if (const auto fault = hit(FsCall::Read, path_of(handle))) {
        if (!fault->short_count) {
            return {0, fault->error};
        }
        // The call still reaches the backing file system, and the fault's error is not used. A
        // short_count of 10 turns a 100-byte read into one of 10 bytes, while a 4-byte read stays
        // at 4.
        size = std::min(size, *fault->short_count);
    }
    return backing_.read(handle, data, size);
}

SysValue<std::size_t> FaultInjectingFileSystem::read_at(FileHandle handle, void* data,
                                                        std::size_t size, std::uint64_t offset) {
    if (const auto fault = hit(FsCall::ReadAt, path_of(handle))) {
        if (!fault->short_count) {
            return {0, fault->error};
        }
        size = std::min(size, *fault->short_count);
    }
    return backing_.read_at(handle, data, size, offset);
}

SysValue<std::size_t> FaultInjectingFileSystem::write(FileHandle handle, const void* data,
                                                      std::size_t size) {
    if (const auto fault = hit(FsCall::Write, path_of(handle))) {
        if (!fault->short_count) {
            return {0, fault->error};
        }
        // The caller sees a successful write of fewer bytes than it asked for, and must carry on
        // from there.
        size = std::min(size, *fault->short_count);
    }
    return backing_.write(handle, data, size);
}

SysValue<std::size_t> FaultInjectingFileSystem::write_at(FileHandle handle, const void* data,
                                                         std::size_t size, std::uint64_t offset) {
    if (const auto fault = hit(FsCall::WriteAt, path_of(handle))) {
        if (!fault->short_count) {
            return {0, fault->error};
        }
        size = std::min(size, *fault->short_count);
    }
    return backing_.write_at(handle, data, size, offset);
}

SysStatus FaultInjectingFileSystem::truncate(FileHandle handle, std::uint64_t size) {
    if (const auto fault = hit(FsCall::Truncate, path_of(handle))) {
        return {fault->error};
    }
    return backing_.truncate(handle, size);
}

SysValue<FileInfo> FaultInjectingFileSystem::info(FileHandle handle) {
    if (const auto fault = hit(FsCall::Info, path_of(handle))) {
        return {{}, fault->error};
    }
    return backing_.info(handle);
}

SysStatus FaultInjectingFileSystem::sync(FileHandle handle) {
    if (const auto fault = hit(FsCall::Sync, path_of(handle))) {
        return {fault->error};
    }
    return backing_.sync(handle);
}

SysStatus FaultInjectingFileSystem::close(FileHandle handle) {
    // Taken before forget(), or the fault would be matched against an empty path.
    const std::string path = path_of(handle);
    // Must come before the backing close: once the handle is released, another thread may open a
    // file under the same number, and a late erase would drop that file's path.
    forget(handle);
    const auto fault = hit(FsCall::Close, path);
    // Done whether or not a fault was hit, so a planned error does not leak the handle.
    const SysStatus closed = backing_.close(handle);
    if (fault) {
        return {fault->error};
    }
    return closed;
}

SysStatus FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
    // Matched on the destination, so a fault aimed at a final file name catches the rename that
    // puts it in place.
    if (const auto fault = hit(FsCall::Rename, to)) {
        return {fault->error};
    }
    return backing_.rename(from, to);
}

SysStatus FaultInjectingFileSystem::unlink(const std::string& path) {
    if (const auto fault = hit(FsCall::Unlink, path)) {
        return {fault->error};
    }
    return backing_.unlink(path);
}

SysValue<FileInfo> FaultInjectingFileSystem::stat(const std::string& path) {
    if (const auto fault = hit(FsCall::Stat, path)) {
        return {{}, fault->error};
    }
    return backing_.stat(path);
}

bool FaultInjectingFileSystem::is_writable_directory(const std::string& path) {
    // The result is a plain bool, so the fault's error code is not passed on.
    if (hit(FsCall::WritableDirectory, path)) {
        return false;
    }
    return backing_.is_writable_directory(path);
}

SysStatus FaultInjectingFileSystem::data_sync(FileHandle handle) {
    // A faulted sync returns here, before either hook is run.
    if (const auto fault = hit(FsCall::DataSync, path_of(handle))) {
        return {fault->error};
    }
    std::function<void()> before;
    std::function<void()> after;
    {
        // The hooks are copied under the lock but run without it. A hook may block for long or
        // call back into this object, and holding the non-recursive mutex would then stall other
        // threads or deadlock.
        const std::lock_guard lock(mutex_);
        before = before_data_sync_;
        after = after_data_sync_;
    }
    if (before) {
        before();
    }
    const SysStatus status = backing_.data_sync(handle);
    // Runs after a failed sync too, so a test waiting for the end is not left hanging.
    if (after) {
        after();
    }
    return status;
}

SysStatus FaultInjectingFileSystem::sync_directory(const std::string& path) {
    if (const auto fault = hit(FsCall::SyncDirectory, path)) {
        return {fault->error};
    }
    return backing_.sync_directory(path);
}

SysStatus FaultInjectingFileSystem::make_directory(const std::string& path, unsigned mode) {
    if (const auto fault = hit(FsCall::MakeDirectory, path)) {
        return {fault->error};
    }
    return backing_.make_directory(path, mode);
}

SysStatus FaultInjectingFileSystem::link(const std::string& from, const std::string& to) {
    // As with rename, the fault is matched on the new name, not the existing one.
    if (const auto fault = hit(FsCall::Link, to)) {
        return {fault->error};
    }
    return backing_.link(from, to);
}

SysValue<FileInfo> FaultInjectingFileSystem::lstat(const std::string& path) {
    if (const auto fault = hit(FsCall::Lstat, path)) {
        return {{}, fault->error};
    }
    return backing_.lstat(path);
}

SysValue<std::vector<std::string>> FaultInjectingFileSystem::list_directory(
    const std::string& path) {
    if (const auto fault = hit(FsCall::ListDirectory, path)) {
        return {{}, fault->error};
    }
    return backing_.list_directory(path);
}

SysValue<FileHandle> FaultInjectingFileSystem::open_or_create(const std::string& path) {
    if (const auto fault = hit(FsCall::OpenOrCreate, path)) {
        return {-1, fault->error};
    }
    auto opened = backing_.open_or_create(path);
    // Remembered only on success; a failed open has no handle to file a path under.
    if (opened.ok()) {
        remember(opened.value, path);
    }
    return opened;
}

SysStatus FaultInjectingFileSystem::try_lock(FileHandle handle) {
    if (const auto fault = hit(FsCall::TryLock, path_of(handle))) {
        return {fault->error};
    }
    return backing_.try_lock(handle);
}

}  // namespace talvorn::testing
