// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/pty_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace talvorn::bench {

// Starts a program on a pseudo-terminal and talks to it through the master end. The constructor
// forks and execs, then write and read_some carry input and output, and read_some alone updates
// the byte count, the read stamp and the hang-up flag. status_ stays empty until the child has
// been reaped by wait_exit or kill_now. That matters because a reaped pid may be reused, so
// neither function waits on it or signals it again.
std::int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

PtyChild::PtyChild(const ChildOptions& options) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.lines);
    size.ws_col = static_cast<unsigned short>(options.columns);
    // The array holds pointers into options.argv, which outlives the exec. execv wants it to end
    // with a null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : options.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        // These changes happen after the fork, so the harness keeps its own environment. Removal
        // comes second: a name both set and unset ends up absent.
        for (const auto& [name, value] : options.environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        for (const std::string& name : options.unset) {
            unsetenv(name.c_str());
        }
        if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
            // _exit leaves without flushing stdio buffers copied from the parent, which could
            // otherwise print twice. The codes 126 and 127 come back through wait_exit.
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyChild::~PtyChild() {
    if (!status_) {
        kill_now();
    }
    if (master_ >= 0) {
        close(master_);
    }
}

void PtyChild::kill_now() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = status;
    }
}

void PtyChild::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            throw std::runtime_error("the program's terminal is gone");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::size_t PtyChild::read_some(std::string& out, std::int64_t timeout_us) {
    pollfd fd{master_, POLLIN, 0};
    // Rounds up to whole milliseconds, since 300 us cut down to 0 would make the callers' loops
    // spin. So 300 us waits 1 ms and 5000 us waits 5 ms; a negative timeout waits without limit.
    const int timeout_ms = timeout_us < 0 ? -1 : static_cast<int>((timeout_us + 999) / 1000);
    if (poll(&fd, 1, timeout_ms) <= 0) {
        return 0;
    }
    // Readable data goes first even when a hang-up is reported with it, so the program's last
    // output is still collected before hung_up_ is set.
    if ((fd.revents & POLLIN) == 0) {
        hung_up_ = (fd.revents & (POLLHUP | POLLERR)) != 0;
        return 0;
    }
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
        // On Linux the master reports EIO once the other side has been closed, so this counts as
        // an end like a zero-byte read.
        hung_up_ = n == 0 || errno == EIO;
        return 0;
    }
    last_read_us_ = now_us();
    bytes_read_ += static_cast<std::uint64_t>(n);
    out.append(buffer, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
}

std::optional<int> PtyChild::wait_exit(std::int64_t timeout_us) {
    const std::int64_t deadline = now_us() + timeout_us;
    std::string drained;
    while (!status_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = status;
            break;
        }
        if (now_us() > deadline) {
            return std::nullopt;
        }
        drained.clear();
        // A program blocked on a full terminal could not exit, so its output is drained here in
        // steps of at most 5 ms. These reads still count in bytes_read_ and last_read_us_.
        if (read_some(drained, 5'000) == 0 && hung_up_) {
            // The terminal is closed: only the exit is left to wait for.
            pollfd none{-1, 0, 0};
            // A negative descriptor is ignored by poll, which makes this a 1 ms sleep between
            // checks.
            poll(&none, 1, 1);
        }
    }
    // A death by signal is reported the shell's way: SIGKILL, 9, gives 137.
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
}

std::int64_t PtyChild::cpu_ns() const {
    // schedstat counts nanoseconds on the CPU; stat only in clock ticks.
    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
    long long on_cpu_ns = 0;
    if (schedstat >> on_cpu_ns) {
        return on_cpu_ns;
    }
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name sits in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last one. Skipping two characters lands on field 3; user and system
    // time are fields 14 and 15.
    const auto after_name = text.rfind(')');
    if (after_name == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(after_name + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::atoll(field.c_str());
        } else if (i == 15) {
            stime = std::atoll(field.c_str());
        }
    }
    // Multiplying before dividing keeps the fraction: 150 ticks at 100 per second give
    // 1,500,000,000 ns.
    return (utime + stime) * 1'000'000'000LL / sysconf(_SC_CLK_TCK);
}

std::int64_t PtyChild::resident_kb(const char* field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atoll(line.c_str() + std::strlen(field));
        }
    }
    return -1;
}

}  // namespace talvorn::bench
