// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvorn::platform {

namespace {

PrivateFileRead refuse(std::string problem) {
    return PrivateFileRead{std::nullopt, std::move(problem)};
}

}  // namespace

PrivateFileRead read_private_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error_number = errno;
        if (error_number == ELOOP) {
            return refuse(path + " is a symbolic link: name the file itself");
        }
        return refuse("cannot open " + path + ": " + std::strerror(error_number));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error_number = errno;
        ::close(fd);
        return refuse("cannot read " + path + ": " + std::strerror(error_number));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(path + " is not a regular file");
    }
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        return refuse(path + " is not owned by you: make your own copy and chmod 600 it");
    }
    if ((info.st_mode & 077) != 0) {
        ::close(fd);
        return refuse(path + " can be read or changed by others: chmod 600 " + path);
    }
    if (static_cast<std::size_t>(info.st_size) > kPrivateFileLimit) {
        ::close(fd);
        return refuse(path + " is too large to hold a password");
    }
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error_number = errno;
            ::close(fd);
            return refuse("cannot read " + path + ": " + std::strerror(error_number));
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kPrivateFileLimit) {
            ::close(fd);
            return refuse(path + " is too large to hold a password");
        }
    }
    ::close(fd);
    return PrivateFileRead{std::move(text), {}};
}

}  // namespace talvorn::platform
