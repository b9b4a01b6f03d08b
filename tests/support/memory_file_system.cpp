// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/memory_file_system.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace talvorn::testing {

using platform::FileHandle;
using platform::FileInfo;
using platform::FileType;
using platform::SysStatus;
using platform::SysValue;
using platform::TempFile;

namespace {

// Keeps a whole file system in memory: contents by path, a set of directory paths, and open
// handles that each hold a path, a position and a writable flag. Handle calls look the contents up
// by path at each use, so handles on one file share its bytes but not their positions. Paths are
// compared as plain strings without normalising, and calls that add a name need its parent in the
// directory set. Failures come back as errno values.
std::string parent_of(const std::string& path) {
    const auto slash = path.rfind('/');
    // So "/w/a" gives "/w", a bare "a" gives ".", and "/a" gives an empty string; that exact
    // string is then looked up in the directories.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

MemoryFileSystem::OpenFile* MemoryFileSystem::find(FileHandle handle) {
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
}

SysValue<TempFile> MemoryFileSystem::create_temp(const std::string& directory,
                                                 const std::string& name_hint,
                                                 platform::FileAccess) {
    if (directories.count(directory) == 0) {
        return {{}, ENOENT};
    }
    const std::string path = directory + "/." + name_hint + "." + std::to_string(next_temp_++);
    files[path] = "";
    const FileHandle handle = next_handle_++;
    open_[handle] = OpenFile{path, 0, true};
    return {{handle, path}, 0};
}

SysValue<FileHandle> MemoryFileSystem::open(const std::string& path, bool writable) {
    if (files.count(path) == 0) {
        // A directory cannot be opened as a file, and gets a different error from a missing path.
        return {-1, directories.count(path) != 0 ? EISDIR : ENOENT};
    }
    const FileHandle handle = next_handle_++;
    open_[handle] = OpenFile{path, 0, writable};
    return {handle, 0};
}

SysValue<FileHandle> MemoryFileSystem::open_read(const std::string& path, platform::Links) {
    return open(path, false);
}

SysValue<FileHandle> MemoryFileSystem::open_read_write(const std::string& path, platform::Links) {
    return open(path, true);
}

SysValue<std::size_t> MemoryFileSystem::read(FileHandle handle, void* data, std::size_t size) {
    OpenFile* file = find(handle);
    if (file == nullptr) {
        return {0, EBADF};
    }
    auto got = read_at(handle, data, size, file->position);
    // On an error the value is 0, so the position stays where it was.
    file->position += got.value;
    return got;
}

SysValue<std::size_t> MemoryFileSystem::read_at(FileHandle handle, void* data, std::size_t size,
                                                std::uint64_t offset) {
    OpenFile* file = find(handle);
    if (file == nullptr || files.count(file->path) == 0) {
        return {0, EBADF};
    }
    const std::string& contents = files[file->path];
    // Reading at or past the end is no error but gives 0 bytes. The test also keeps the
    // subtraction below from wrapping around.
    if (offset >= contents.size()) {
        return {0, 0};
    }
    // With 10 bytes of contents, a read of 5 at offset 8 gives 2.
    const std::size_t n = std::min<std::size_t>(size, contents.size() - offset);
    std::memcpy(data, contents.data() + offset, n);
    return {n, 0};
}

SysValue<std::size_t> MemoryFileSystem::write(FileHandle handle, const void* data,
                                              std::size_t size) {
    OpenFile* file = find(handle);
    if (file == nullptr) {
        return {0, EBADF};
    }
    auto wrote = write_at(handle, data, size, file->position);
    file->position += wrote.value;
    return wrote;
}

SysValue<std::size_t> MemoryFileSystem::write_at(FileHandle handle, const void* data,
                                                 std::size_t size, std::uint64_t offset) {
    OpenFile* file = find(handle);
    if (file == nullptr || !file->writable) {
        return {0, EBADF};
    }
    std::string& contents = files[file->path];
    // A write past the end fills the gap with zeros. For a 3-byte file, 2 bytes at offset 5 grow
    // it to 7, with bytes 3 and 4 zero. The replace below then finds its whole range present and
    // leaves the length alone.
    if (contents.size() < offset + size) {
        contents.resize(offset + size, '\0');
    }
    contents.replace(offset, size, static_cast<const char*>(data), size);
    return {size, 0};
}

SysStatus MemoryFileSystem::truncate(FileHandle handle, std::uint64_t size) {
    OpenFile* file = find(handle);
    if (file == nullptr || !file->writable) {
        return {EBADF};
    }
    // Cuts the file or extends it with zeros; the positions of open handles are not changed.
    files[file->path].resize(size, '\0');
    return {};
}

SysValue<FileInfo> MemoryFileSystem::info(FileHandle handle) {
    OpenFile* file = find(handle);
    if (file == nullptr) {
        return {{}, EBADF};
    }
    return {{files[file->path].size(), FileType::Regular}, 0};
}

SysStatus MemoryFileSystem::sync(FileHandle handle) {
    // Writes land in the map at once, so there is nothing to flush and only the handle is checked.
    return {find(handle) == nullptr ? EBADF : 0};
}

SysStatus MemoryFileSystem::close(FileHandle handle) {
    return {open_.erase(handle) == 0 ? EBADF : 0};
}

SysStatus MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    const auto it = files.find(from);
    if (it == files.end()) {
        return {ENOENT};
    }
    // Checked before anything is moved, so a failed rename leaves the source as it was.
    if (directories.count(parent_of(to)) == 0) {
        return {ENOENT};
    }
    // Taken out before the old entry is erased and the new one set, so renaming a file to its own
    // name keeps its contents. An existing target is replaced.
    std::string contents = std::move(it->second);
    files.erase(it);
    files[to] = std::move(contents);
    // Open handles refer to their file by path, so they must follow the rename. Otherwise a write
    // through an old handle would create the old name again.
    for (auto& [handle, file] : open_) {
        if (file.path == from) {
            file.path = to;
        }
    }
    return {};
}

SysStatus MemoryFileSystem::unlink(const std::string& path) {
    return {files.erase(path) == 0 ? ENOENT : 0};
}

SysValue<FileInfo> MemoryFileSystem::stat(const std::string& path) {
    if (const auto it = files.find(path); it != files.end()) {
        return {{it->second.size(), FileType::Regular}, 0};
    }
    if (directories.count(path) != 0) {
        return {{0, FileType::Directory}, 0};
    }
    return {{}, ENOENT};
}

bool MemoryFileSystem::is_writable_directory(const std::string& path) {
    return directories.count(path) != 0;
}

SysStatus MemoryFileSystem::data_sync(FileHandle handle) {
    return sync(handle);
}

SysStatus MemoryFileSystem::sync_directory(const std::string& path) {
    return {directories.count(path) == 0 ? ENOENT : 0};
}

SysStatus MemoryFileSystem::make_directory(const std::string& path, unsigned /*mode*/) {
    if (files.count(path) != 0 || directories.count(path) != 0) {
        return {EEXIST};
    }
    // Only one level is made: the parent must already be there.
    if (directories.count(parent_of(path)) == 0) {
        return {ENOENT};
    }
    directories.insert(path);
    return {};
}

// A copy stands for the second name: enough for the callers, which never
// write a file through one name and read it through the other.
SysStatus MemoryFileSystem::link(const std::string& from, const std::string& to) {
    const auto it = files.find(from);
    if (it == files.end()) {
        return {ENOENT};
    }
    // Unlike rename, a link does not replace an existing name, so a caller can use it to claim a
    // name without overwriting.
    if (files.count(to) != 0 || directories.count(to) != 0) {
        return {EEXIST};
    }
    if (directories.count(parent_of(to)) == 0) {
        return {ENOENT};
    }
    files[to] = it->second;
    return {};
}

SysValue<FileInfo> MemoryFileSystem::lstat(const std::string& path) {
    // There are no symbolic links here, so both calls give the same answer.
    return stat(path);
}

SysValue<std::vector<std::string>> MemoryFileSystem::list_directory(const std::string& path) {
    if (directories.count(path) == 0) {
        return {{}, ENOENT};
    }
    std::vector<std::string> names;
    const std::string prefix = path + "/";
    auto add_child = [&](const std::string& entry) {
        // Keeps direct children only. For "/w", the entry "/w/a" gives "a"; "/w/d/a" is dropped
        // for its further slash, and "/wx/a" does not match the prefix "/w/".
        if (entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0 &&
            entry.find('/', prefix.size()) == std::string::npos) {
            names.push_back(entry.substr(prefix.size()));
        }
    };
    for (const auto& [entry, contents] : files) {
        add_child(entry);
    }
    // Subdirectories are added after the files, so the list as a whole is not sorted.
    for (const auto& entry : directories) {
        add_child(entry);
    }
    return {std::move(names), 0};
}

SysValue<FileHandle> MemoryFileSystem::open_or_create(const std::string& path) {
    // An existing file skips this block and is opened with its contents kept.
    if (files.count(path) == 0) {
        if (directories.count(path) != 0) {
            return {-1, EISDIR};
        }
        if (directories.count(parent_of(path)) == 0) {
            return {-1, ENOENT};
        }
        files[path] = "";
    }
    return open(path, true);
}

SysStatus MemoryFileSystem::try_lock(FileHandle handle) {
    // No lock is recorded: any open handle gets it at once, even when another handle on the same
    // file has asked before. A test that needs a refused lock can plan a TryLock fault.
    return {find(handle) == nullptr ? EBADF : 0};
}

}  // namespace talvorn::testing
