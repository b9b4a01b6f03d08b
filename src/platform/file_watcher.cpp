// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_watcher.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace talvorn::platform {

namespace {

// The timer replaces the results file by rename; a program that writes it in
// place is seen when it closes the file.
constexpr std::uint32_t kReplacedMask = IN_MOVED_TO | IN_CLOSE_WRITE;
// The kernel sends IN_IGNORED by itself once a watch is removed, so start() doesn't ask for it,
// but wait() must still test for it.
constexpr std::uint32_t kDirectoryGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

FileWatcher::~FileWatcher() {
    stop();
}

void FileWatcher::stop() {
    if (inotify_fd_ >= 0) {
        ::close(inotify_fd_);
        inotify_fd_ = -1;
    }
    if (signal_fd_ >= 0) {
        ::close(signal_fd_);
        signal_fd_ = -1;
    }
    if (mask_changed_) {
        // Restored only if start() changed it. A stop signal still pending at this point is
        // delivered as the caller's own mask and handlers decide.
        sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
        mask_changed_ = false;
    }
}

bool FileWatcher::fail(const char* operation, const std::string& path, int error_number) {
    // The first error wins. The errno comes in as an argument because the closes in stop() may
    // overwrite the global one.
    if (!error_) {
        error_ = FileError{operation, path, error_number};
    }
    stop();
    return false;
}

bool FileWatcher::start(const std::filesystem::path& file) {
    return start(std::vector<std::filesystem::path>{file});
}

bool FileWatcher::start(const std::vector<std::filesystem::path>& files) {
    stop();
    error_.reset();
    watches_.clear();
    if (files.empty()) {
        return fail("watch", "", EINVAL);
    }
    const std::filesystem::path& file = files.front();
    directory_ = file.parent_path().empty() ? "." : file.parent_path().string();
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &stop_signals, &previous_mask_) != 0) {
        return fail("block the stop signals for", file.string(), errno);
    }
    mask_changed_ = true;
    signal_fd_ = signalfd(-1, &stop_signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signal_fd_ < 0) {
        return fail("wait for the stop signals while watching", file.string(), errno);
    }
    inotify_fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_fd_ < 0) {
        return fail("watch", directory_, errno);
    }
    for (const auto& each : files) {
        Watch watch;
        watch.name = each.filename().string();
        watch.directory = each.parent_path().empty() ? "." : each.parent_path().string();
        watch.descriptor =
            inotify_add_watch(inotify_fd_, watch.directory.c_str(),
                              kReplacedMask | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        if (watch.descriptor < 0) {
            return fail("watch", watch.directory, errno);
        }
        watches_.push_back(std::move(watch));
    }
    return true;
}

FileWatcher::Event FileWatcher::wait() {
    if (inotify_fd_ < 0 || signal_fd_ < 0) {
        return Event::Failed;
    }
    alignas(inotify_event) std::array<char, 8192> buffer;
    for (;;) {
        std::array<pollfd, 2> fds = {pollfd{signal_fd_, POLLIN, 0}, pollfd{inotify_fd_, POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("wait on", directory_, errno);
            return Event::Failed;
        }
        if (fds[0].revents != 0) {
            signalfd_siginfo info;
            while (::read(signal_fd_, &info, sizeof info) == sizeof info) {
            }
            return Event::Stopped;
        }
        bool replaced = false;
        for (;;) {
            const ssize_t got = ::read(inotify_fd_, buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EAGAIN) {
                    break;
                }
                fail("read the events of", directory_, errno);
                return Event::Failed;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                for (const Watch& watch : watches_) {
                    if (watch.descriptor != event->wd) {
                        continue;
                    }
                    if ((event->mask & kDirectoryGoneMask) != 0) {
                        fail("watch", watch.directory, ENOENT);
                        return Event::Failed;
                    }
                    if ((event->mask & kReplacedMask) != 0 && event->len > 0 &&
                        watch.name == event->name) {
                        replaced = true;
                    }
                }
            }
        }
        if (replaced) {
            return Event::Replaced;
        }
    }
}

}  // namespace talvorn::platform
