// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/baseline_children.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "pty/pty_child.hpp"

namespace talvorn::bench {

namespace {

// Puts the terminal in raw mode, where bytes arrive without waiting for a line end and the kernel
// echoes nothing, then runs one of three small loops on it. Each loop calls this first, so the
// bytes it sees and sends pass unaltered.
void raw_mode() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        cfmakeraw(&modes);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
}

}  // namespace

int run_busy_poll_child(double seconds) {
    raw_mode();
    const std::int64_t end = now_us() + static_cast<std::int64_t>(seconds * 1e6);
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    while (now_us() < end) {
        if (poll(&fd, 1, 0) > 0) {
            char byte;
            [[maybe_unused]] const auto n = read(STDIN_FILENO, &byte, 1);
        }
    }
    return 0;
}

int run_echo_child() {
    raw_mode();
    char byte = 0;
    // End of input or a read error ends the loop as well as 'q'.
    while (read(STDIN_FILENO, &byte, 1) == 1 && byte != 'q') {
        [[maybe_unused]] const auto n = write(STDOUT_FILENO, &byte, 1);
    }
    return 0;
}

int run_hello_child() {
    raw_mode();
    // Raw mode turns off output processing, so the carriage return must be written out.
    const char line[] = "ready\r\n";
    [[maybe_unused]] const auto n = write(STDOUT_FILENO, line, sizeof line - 1);
    char byte = 0;
    [[maybe_unused]] const auto m = read(STDIN_FILENO, &byte, 1);
    return 0;
}

}  // namespace talvorn::bench
