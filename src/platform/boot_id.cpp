// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/boot_id.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace talvorn::platform {

// Takes the id in a single read of at most 64 bytes and strips trailing newlines and blanks; a
// failed open or read gives an empty string.
std::string read_boot_id() {
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::string id(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) {
        id.pop_back();
    }
    return id;
}

}  // namespace talvorn::platform
