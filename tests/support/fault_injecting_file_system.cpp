#include "support/fault_injecting_file_system.hpp"

#include <algorithm>

namespace talvorn::testing {

using platform::FileHandle;
using platform::FileInfo;
using platform::SysStatus;
using platform::SysValue;
using platform::TempFile;

const Fault* FaultInjectingFileSystem::hit(FsCall call, const std::string& path) {
    ++counts_[static_cast<std::size_t>(call)];
    const Fault* chosen = nullptr;
    for (auto& planned : faults_) {
        if (planned.fault.call != call ||
            path.find(planned.fault.path_contains) == std::string::npos) {
            continue;
        }
        ++planned.seen;
        if (chosen == nullptr && (planned.fault.nth == 0 || planned.fault.nth == planned.seen)) {
            chosen = &planned.fault;
        }
    }
    return chosen;
}

std::string FaultInjectingFileSystem::path_of(FileHandle handle) const {
    const auto found = paths_.find(handle);
    return found == paths_.end() ? std::string() : found->second;
}

SysValue<TempFile> FaultInjectingFileSystem::create_temp(const std::string& directory,
                                                         const std::string& name_hint) {
    if (const Fault* fault = hit(FsCall::CreateTemp, directory + "/" + name_hint)) {
        return {{}, fault->error};
    }
    auto made = real_.create_temp(directory, name_hint);
    if (made.ok()) {
        paths_[made.value.handle] = made.value.path;
    }
    return made;
}

SysValue<FileHandle> FaultInjectingFileSystem::open_read(const std::string& path) {
    if (const Fault* fault = hit(FsCall::OpenRead, path)) {
        return {-1, fault->error};
    }
    auto opened = real_.open_read(path);
    if (opened.ok()) {
        paths_[opened.value] = path;
    }
    return opened;
}

SysValue<FileHandle> FaultInjectingFileSystem::open_read_write(const std::string& path) {
    if (const Fault* fault = hit(FsCall::OpenReadWrite, path)) {
        return {-1, fault->error};
    }
    auto opened = real_.open_read_write(path);
    if (opened.ok()) {
        paths_[opened.value] = path;
    }
    return opened;
}

SysValue<std::size_t> FaultInjectingFileSystem::read(FileHandle handle, void* data,
                                                     std::size_t size) {
    if (const Fault* fault = hit(FsCall::Read, path_of(handle))) {
        if (!fault->short_count) {
            return {0, fault->error};
        }
        size = std::min(size, *fault->short_count);
    }
    return real_.read(handle, data, size);
}

SysValue<std::size_t> FaultInjectingFileSystem::read_at(FileHandle handle, void* data,
                                                        std::size_t size, std::uint64_t offset) {
    if (const Fault* fault = hit(FsCall::ReadAt, path_of(handle))) {
        if (!fault->short_count) {
            return {0, fault->error};
        }
        size = std::min(size, *fault->short_count);
    }
    return real_.read_at(handle, data, size, offset);
}

SysValue<std::size_t> FaultInjectingFileSystem::write(FileHandle handle, const void* data,
                                                      std::size_t size) {
    if (const Fault* fault = hit(FsCall::Write, path_of(handle))) {
        if (!fault->short_count) {
            return {0, fault->error};
        }
        size = std::min(size, *fault->short_count);
    }
    return real_.write(handle, data, size);
}

SysValue<std::size_t> FaultInjectingFileSystem::write_at(FileHandle handle, const void* data,
                                                         std::size_t size, std::uint64_t offset) {
    if (const Fault* fault = hit(FsCall::WriteAt, path_of(handle))) {
        if (!fault->short_count) {
            return {0, fault->error};
        }
        size = std::min(size, *fault->short_count);
    }
    return real_.write_at(handle, data, size, offset);
}

SysStatus FaultInjectingFileSystem::truncate(FileHandle handle, std::uint64_t size) {
    if (const Fault* fault = hit(FsCall::Truncate, path_of(handle))) {
        return {fault->error};
    }
    return real_.truncate(handle, size);
}

SysValue<FileInfo> FaultInjectingFileSystem::info(FileHandle handle) {
    if (const Fault* fault = hit(FsCall::Info, path_of(handle))) {
        return {{}, fault->error};
    }
    return real_.info(handle);
}

SysStatus FaultInjectingFileSystem::sync(FileHandle handle) {
    if (const Fault* fault = hit(FsCall::Sync, path_of(handle))) {
        return {fault->error};
    }
    return real_.sync(handle);
}

SysStatus FaultInjectingFileSystem::close(FileHandle handle) {
    const std::string path = path_of(handle);
    paths_.erase(handle);
    const Fault* fault = hit(FsCall::Close, path);
    const SysStatus closed = real_.close(handle);
    if (fault != nullptr) {
        return {fault->error};
    }
    return closed;
}

SysStatus FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
    if (const Fault* fault = hit(FsCall::Rename, to)) {
        return {fault->error};
    }
    return real_.rename(from, to);
}

SysStatus FaultInjectingFileSystem::unlink(const std::string& path) {
    if (const Fault* fault = hit(FsCall::Unlink, path)) {
        return {fault->error};
    }
    return real_.unlink(path);
}

SysValue<FileInfo> FaultInjectingFileSystem::stat(const std::string& path) {
    if (const Fault* fault = hit(FsCall::Stat, path)) {
        return {{}, fault->error};
    }
    return real_.stat(path);
}

bool FaultInjectingFileSystem::is_writable_directory(const std::string& path) {
    if (hit(FsCall::WritableDirectory, path) != nullptr) {
        return false;
    }
    return real_.is_writable_directory(path);
}

}  // namespace talvorn::testing
