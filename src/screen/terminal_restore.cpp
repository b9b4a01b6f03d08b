// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminal_restore.hpp"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace talvorn::screen {

namespace {

// Every signal whose default action ends the program, other than the two
// that ask it to end in its own time: each puts the terminal back first (the
// journal keeps the race).
constexpr std::array kCrashSignals = {SIGSEGV, SIGABRT,   SIGBUS,  SIGFPE,    SIGILL,  SIGQUIT,
                                      SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGSYS,
                                      SIGTRAP, SIGSTKFLT, SIGPWR,  SIGXCPU};
constexpr std::array kTerminationSignals = {SIGTERM, SIGHUP};
// SIGXFSZ: a write past the file size limit then fails with EFBIG, and the
// save reports it, instead of the signal killing the program mid-race.
constexpr std::array kIgnoredSignals = {SIGINT, SIGPIPE, SIGXFSZ};

// Everything a handler may touch. The restore fields are written only while
// the armed flag is clear.
struct SignalState {
    volatile sig_atomic_t installed = 0;
    volatile sig_atomic_t armed = 0;
    volatile sig_atomic_t termination = 0;
    int restore_output_fd = -1;
    char restore_bytes[512] = {};
    std::size_t restore_length = 0;
    int restore_modes_fd = -1;
    struct termios restore_modes {};
    int wake_read = -1;
    int wake_write = -1;
    struct sigaction previous[NSIG] = {};
};

// Process-wide by necessity: a handler can reach nothing else. Constant
// initialised, so a handler never runs into a guarded first use.
constinit SignalState signal_state;

SignalState& state() {
    return signal_state;
}

void wake() {
    const int fd = state().wake_write;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(fd, &byte, 1);  // a full pipe is awake already
    }
}

void on_crash(int sig, siginfo_t* info, void* context) {
    emergency_restore();
    // Hand the signal back to whoever had it (the default action, or a
    // sanitizer's report) and let it happen again.
    const struct sigaction& before = state().previous[sig];
    sigaction(sig, &before, nullptr);
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
        before.sa_sigaction(sig, info, context);
    } else {
        raise(sig);
    }
}

void on_termination(int) {
    const int saved_errno = errno;
    state().termination = 1;
    wake();
    errno = saved_errno;
}

void on_resize(int sig, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const struct sigaction& before = state().previous[sig];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        if (before.sa_sigaction != nullptr) {
            before.sa_sigaction(sig, info, context);
        }
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(sig);
    }
    wake();
    errno = saved_errno;
}

void make_wake_pipe() {
    SignalState& s = state();
    if (s.wake_read >= 0) {
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        s.wake_read = fds[0];
        s.wake_write = fds[1];
    }
}

// A stack for the crash handlers, so that a stack overflow can still restore.
void ensure_alternate_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        return;  // someone (a sanitizer) set one up already
    }
    static std::array<char, 64 * 1024> stack_memory;
    stack_t ours{};
    ours.ss_sp = stack_memory.data();
    ours.ss_size = stack_memory.size();
    sigaltstack(&ours, nullptr);
}

void replace(int sig, const struct sigaction& action) {
    sigaction(sig, &action, &state().previous[sig]);
}

}  // namespace

void install_signal_handlers() {
    SignalState& s = state();
    if (s.installed != 0) {
        return;
    }
    make_wake_pipe();
    ensure_alternate_stack();

    struct sigaction crash {};
    crash.sa_sigaction = on_crash;
    crash.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&crash.sa_mask);
    for (const int sig : kCrashSignals) {
        replace(sig, crash);
    }

    struct sigaction terminate {};
    terminate.sa_handler = on_termination;
    terminate.sa_flags = SA_RESTART;
    sigemptyset(&terminate.sa_mask);
    for (const int sig : kTerminationSignals) {
        replace(sig, terminate);
    }

    struct sigaction resize {};
    resize.sa_sigaction = on_resize;
    resize.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&resize.sa_mask);
    replace(SIGWINCH, resize);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int sig : kIgnoredSignals) {
        replace(sig, ignore);
    }
    s.installed = 1;
}

void remove_signal_handlers() {
    SignalState& s = state();
    if (s.installed == 0) {
        return;
    }
    auto put_back = [&s](int sig) { sigaction(sig, &s.previous[sig], nullptr); };
    for (const int sig : kCrashSignals) {
        put_back(sig);
    }
    for (const int sig : kTerminationSignals) {
        put_back(sig);
    }
    put_back(SIGWINCH);
    for (const int sig : kIgnoredSignals) {
        put_back(sig);
    }
    s.installed = 0;
}

void arm_emergency_restore(int output_fd, std::string_view bytes, int modes_fd,
                           const termios& modes) {
    SignalState& s = state();
    s.armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.restore_output_fd = output_fd;
    s.restore_modes_fd = modes_fd;
    s.restore_length = std::min(bytes.size(), sizeof s.restore_bytes - 1);
    std::memcpy(s.restore_bytes, bytes.data(), s.restore_length);
    s.restore_modes = modes;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.armed = 1;
}

void disarm_emergency_restore() {
    state().armed = 0;
}

void emergency_restore() {
    SignalState& s = state();
    if (s.armed == 0) {
        return;
    }
    s.armed = 0;  // once only, even if the restore itself faults
    const char* p = s.restore_bytes;
    std::size_t left = s.restore_length;
    while (left > 0) {
        const ssize_t n = ::write(s.restore_output_fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // TCSAFLUSH also drops input not yet read, such as mouse reports still in
    // flight, so that they do not spill into the shell.
    tcsetattr(s.restore_modes_fd, TCSAFLUSH, &s.restore_modes);
}

int signal_wake_fd() {
    return state().wake_read;
}

void drain_signal_wake() {
    const int fd = state().wake_read;
    if (fd < 0) {
        return;
    }
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

bool termination_requested() {
    return state().termination != 0;
}

void request_termination() {
    state().termination = 1;
    wake();
}

}  // namespace talvorn::screen
