// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace talvorn::platform {

namespace {

// Names made from the hint stay well inside any file system's name limit.
constexpr std::size_t kMaxHintLength = 64;

FileInfo info_from(const struct stat& st) {
    FileInfo info;
    info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (S_ISREG(st.st_mode)) {
        info.type = FileType::Regular;
    } else if (S_ISDIR(st.st_mode)) {
        info.type = FileType::Directory;
    } else if (S_ISLNK(st.st_mode)) {
        info.type = FileType::Symlink;
    }
    info.permissions = static_cast<unsigned>(st.st_mode) & 07777u;
    info.links = static_cast<std::uint64_t>(st.st_nlink);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    return info;
}

// Repeats the call while a signal interrupts it before any byte has moved. A short count is
// returned as it is, so callers must loop for the rest.
template <typename Call>
SysValue<std::size_t> retry_transfer(Call call) {
    for (;;) {
        const ssize_t n = call();
        if (n >= 0) {
            return {static_cast<std::size_t>(n), 0};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

// Passes no O_CREAT, so a missing file fails with ENOENT. O_NOCTTY keeps a terminal opened by name
// from becoming the controlling one.
SysValue<FileHandle> open_existing(const std::string& path, int flags) {
    for (;;) {
        // O_NONBLOCK: a FIFO planted under the name must not hang the program.
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0) {
            return {fd, 0};
        }
        if (errno != EINTR) {
            return {-1, errno};
        }
    }
}

}  // namespace

PosixFileSystem::PosixFileSystem() {
    // umask can only be read by setting it; the program has one thread.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // A umask of 022 gives 0644, one of 077 gives 0600.
    new_file_mode_ = 0666u & ~static_cast<unsigned>(mask);
}

SysValue<TempFile> PosixFileSystem::create_temp(const std::string& directory,
                                                const std::string& name_hint, FileAccess access) {
    std::string path = directory.empty() ? std::string(".") : directory;
    if (path.back() != '/') {
        path += '/';
    }
    path += '.';
    path += name_hint.substr(0, kMaxHintLength);
    path += ".XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        return {{}, errno};
    }
    // mkstemp makes the file private; a results file is an ordinary file.
    if (access == FileAccess::Usual && ::fchmod(fd, static_cast<mode_t>(new_file_mode_)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return {{}, error};
    }
    return {{fd, path}, 0};
}

namespace {

int link_flag(Links links) {
    return links == Links::Refuse ? O_NOFOLLOW : 0;
}

}  // namespace

SysValue<FileHandle> PosixFileSystem::open_read(const std::string& path, Links links) {
    return open_existing(path, O_RDONLY | link_flag(links));
}

SysValue<FileHandle> PosixFileSystem::open_read_write(const std::string& path, Links links) {
    return open_existing(path, O_RDWR | link_flag(links));
}

// Moves the handle's file position, so successive calls go through the file; read_at leaves the
// position alone. A value of 0 for a non-zero size means end of file.
SysValue<std::size_t> PosixFileSystem::read(FileHandle handle, void* data, std::size_t size) {
    return retry_transfer([&] { return ::read(handle, data, size); });
}

SysValue<std::size_t> PosixFileSystem::read_at(FileHandle handle, void* data, std::size_t size,
                                               std::uint64_t offset) {
    return retry_transfer([&] { return ::pread(handle, data, size, static_cast<off_t>(offset)); });
}

SysValue<std::size_t> PosixFileSystem::write(FileHandle handle, const void* data,
                                             std::size_t size) {
    return retry_transfer([&] { return ::write(handle, data, size); });
}

SysValue<std::size_t> PosixFileSystem::write_at(FileHandle handle, const void* data,
                                                std::size_t size, std::uint64_t offset) {
    return retry_transfer([&] { return ::pwrite(handle, data, size, static_cast<off_t>(offset)); });
}

// Cutting drops the bytes past `size`; growing fills the gap with zeros. The file position stays
// where it was.
SysStatus PosixFileSystem::truncate(FileHandle handle, std::uint64_t size) {
    if (::ftruncate(handle, static_cast<off_t>(size)) != 0) {
        return {errno};
    }
    return {};
}

SysValue<FileInfo> PosixFileSystem::info(FileHandle handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) {
        return {{}, errno};
    }
    return {info_from(st), 0};
}

SysStatus PosixFileSystem::sync(FileHandle handle) {
    if (::fsync(handle) != 0) {
        return {errno};
    }
    return {};
}

// EINTR counts as success, because the handle is already released. Other errors, such as a delayed
// write failing, do reach the caller, but the handle must not be used again.
SysStatus PosixFileSystem::close(FileHandle handle) {
    // On Linux the descriptor is gone even when close fails: never retry it.
    if (::close(handle) != 0 && errno != EINTR) {
        return {errno};
    }
    return {};
}

SysStatus PosixFileSystem::rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return {errno};
    }
    return {};
}

SysStatus PosixFileSystem::unlink(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        return {errno};
    }
    return {};
}

SysValue<FileInfo> PosixFileSystem::stat(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {{}, errno};
    }
    return {info_from(st), 0};
}

// Making a file in a directory takes both write and search permission, hence W_OK with X_OK. A
// failed look-up simply gives false.
bool PosixFileSystem::is_writable_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

SysStatus PosixFileSystem::data_sync(FileHandle handle) {
    if (::fdatasync(handle) != 0) {
        return {errno};
    }
    return {};
}

// A directory has to be opened before it can be synced; O_DIRECTORY makes any other kind of file
// fail with ENOTDIR.
SysStatus PosixFileSystem::sync_directory(const std::string& path) {
    auto opened = open_existing(path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY);
    if (!opened.ok()) {
        return {opened.error};
    }
    // The errno of fsync is kept before close can overwrite it.
    const int synced = ::fsync(opened.value) == 0 ? 0 : errno;
    ::close(opened.value);
    return {synced};
}

// Makes the last component only; a missing parent gives ENOENT.
SysStatus PosixFileSystem::make_directory(const std::string& path, unsigned mode) {
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        return {errno};
    }
    return {};
}

// Both names must be on one file system, otherwise the call fails with EXDEV.
SysStatus PosixFileSystem::link(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        return {errno};
    }
    return {};
}

SysValue<FileInfo> PosixFileSystem::lstat(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return {{}, errno};
    }
    return {info_from(st), 0};
}

SysValue<std::vector<std::string>> PosixFileSystem::list_directory(const std::string& path) {
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) {
        return {{}, errno};
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and sets errno only for the error.
    // Clearing it beforehand tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    const int error = errno;
    ::closedir(directory);
    // After a read error the names found so far come back together with the error, so check ok()
    // before taking the list as complete.
    return {std::move(names), error};
}

// The mode 0600 applies only when the file is created; an existing file keeps its own. A symlink
// as the last component fails with ELOOP.
SysValue<FileHandle> PosixFileSystem::open_or_create(const std::string& path) {
    for (;;) {
        const int fd = ::open(
            path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            return {fd, 0};
        }
        if (errno != EINTR) {
            return {-1, errno};
        }
    }
}

// The lock belongs to the open, not the process: a second open of the same file is refused even
// within this program. LOCK_NB turns waiting into an immediate EWOULDBLOCK.
SysStatus PosixFileSystem::try_lock(FileHandle handle) {
    for (;;) {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
            return {};
        }
        if (errno != EINTR) {
            return {errno};
        }
    }
}

}  // namespace talvorn::platform
