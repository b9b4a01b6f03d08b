#include "platform/file_system.hpp"

#include <fcntl.h>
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
    }
    return info;
}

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
    new_file_mode_ = 0666u & ~static_cast<unsigned>(mask);
}

SysValue<TempFile> PosixFileSystem::create_temp(const std::string& directory,
                                                const std::string& name_hint) {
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
    if (::fchmod(fd, static_cast<mode_t>(new_file_mode_)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return {{}, error};
    }
    return {{fd, path}, 0};
}

SysValue<FileHandle> PosixFileSystem::open_read(const std::string& path) {
    return open_existing(path, O_RDONLY);
}

SysValue<FileHandle> PosixFileSystem::open_read_write(const std::string& path) {
    return open_existing(path, O_RDWR);
}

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

bool PosixFileSystem::is_writable_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace talvorn::platform
