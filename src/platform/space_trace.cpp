// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/space_trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace talvorn::platform {

SpaceTraceFile::SpaceTraceFile() {
    const char* path = std::getenv("TALVORN_SPACE_TRACE");
    if (path != nullptr && *path != '\0') {
        // Non-blocking: a trace that cannot take a record loses it, the screen waits for nothing.
        fd_ =
            ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    }
}

SpaceTraceFile::~SpaceTraceFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void SpaceTraceFile::write(const SpaceStages& stages) const {
    if (fd_ >= 0) {
        [[maybe_unused]] const auto n = ::write(fd_, &stages, sizeof stages);
    }
}

}  // namespace talvorn::platform
