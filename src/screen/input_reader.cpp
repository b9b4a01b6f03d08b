// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#include "screen/terminal_restore.hpp"

namespace talvorn::screen {

namespace {

void signal_fd(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(fd, &one, sizeof one);  // a full count is awake already
}

void drain_fd(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
}

// Signals go to the main thread, which owns the terminal and the race: the
// reader takes only the faults its own code could raise.
void block_asynchronous_signals() {
    sigset_t set;
    sigfillset(&set);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        sigdelset(&set, sig);
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A file description of our own on the terminal, so that it can be
// non-blocking without changing the shell's standard input.
int open_own_description(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

InputReader::InputReader(int fd, const platform::Clock& clock, InputDecoder decoder, Hooks hooks)
    : terminal_fd_(fd), clock_(clock), decoder_(std::move(decoder)), hooks_(std::move(hooks)) {}

InputReader::~InputReader() {
    stop();
}

void InputReader::close_fds() {
    for (int* fd : {&wake_fd_, &stop_fd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    if (own_read_fd_ && read_fd_ >= 0) {
        ::close(read_fd_);
    }
    read_fd_ = -1;
    own_read_fd_ = false;
}

void InputReader::start() {
    if (thread_.joinable()) {
        return;
    }
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    read_fd_ = open_own_description(terminal_fd_);
    own_read_fd_ = read_fd_ >= 0;
    if (!own_read_fd_) {
        read_fd_ = terminal_fd_;  // blocking, but read only after poll says so
    }
    if (wake_fd_ < 0 || stop_fd_ < 0) {
        close_fds();
        throw std::runtime_error("cannot make the input reader's wake-up descriptors");
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        close_fds();
        throw std::runtime_error(std::string("cannot start the input reader: ") + e.what());
    }
}

void InputReader::stop() {
    if (thread_.joinable()) {
        signal_fd(stop_fd_);
        thread_.join();
    }
    close_fds();
    const std::lock_guard lock(queue_mutex_);
    queue_.clear();
}

void InputReader::take(std::vector<InputEvent>& out) {
    if (wake_fd_ >= 0) {
        drain_fd(wake_fd_);  // first, so that a later delivery wakes the next wait
    }
    const std::lock_guard lock(queue_mutex_);
    out.insert(out.end(), queue_.begin(), queue_.end());
    queue_.clear();
}

void InputReader::deliver(std::vector<InputEvent>& fresh) {
    if (fresh.empty()) {
        return;
    }
    std::erase_if(fresh,
                  [this](const InputEvent& e) { return hooks_.accept && !hooks_.accept(e); });
    for (const InputEvent& event : fresh) {
        if (hooks_.announce) {
            hooks_.announce(event);
        }
    }
    if (!fresh.empty()) {
        {
            const std::lock_guard lock(queue_mutex_);
            queue_.insert(queue_.end(), fresh.begin(), fresh.end());
        }
        signal_fd(wake_fd_);
    }
    fresh.clear();
}

void InputReader::run() {
    block_asynchronous_signals();
    std::array<std::uint8_t, 512> buffer{};
    std::vector<InputEvent> fresh;
    for (;;) {
        int timeout_ms = -1;
        if (const auto deadline = decoder_.deadline_us()) {
            const std::int64_t left = *deadline - clock_.monotonic_us();
            timeout_ms =
                static_cast<int>(std::clamp<std::int64_t>((left + 999) / 1000, 0, INT_MAX));
        }
        std::array<pollfd, 2> fds{};
        fds[0] = pollfd{read_fd_, POLLIN, 0};
        fds[1] = pollfd{stop_fd_, POLLIN, 0};
        const int ready = poll(fds.data(), fds.size(), timeout_ms);
        // The stamp: the moment the bytes were there to read.
        const std::int64_t stamp = clock_.monotonic_us();
        if ((fds[1].revents & POLLIN) != 0) {
            break;
        }
        // A wait that fails for want of memory is tried again; any other
        // failure leaves nothing to read, as if the terminal had gone.
        bool gone = ready < 0 && errno != EINTR && errno != ENOMEM && errno != EAGAIN;
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = ::read(read_fd_, buffer.data(), buffer.size());
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i) {
                    decoder_.feed(buffer[static_cast<std::size_t>(i)], stamp, fresh);
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                gone = true;
            }
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            gone = true;
        }
        decoder_.expire(clock_.monotonic_us(), fresh);
        if (gone) {
            decoder_.flush(fresh);
        }
        deliver(fresh);
        if (gone) {
            request_termination();  // as good as SIGHUP: the program saves and ends
            break;
        }
    }
}

}  // namespace talvorn::screen
