// SPDX-License-Identifier: GPL-3.0-or-later
// The curses backend on a pseudo-terminal of its own, in a child process: how
// many write() calls and bytes each frame costs the thread that draws, as the
// kernel counts them (/proc/thread-self/io).

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "screen/ncurses_terminal.hpp"

namespace talvorn::screen {
namespace {

struct Written {
    long calls = 0;
    long bytes = 0;
};

Written written_by_this_thread() {
    std::ifstream in("/proc/thread-self/io");
    Written w;
    std::string name;
    long value = 0;
    while (in >> name >> value) {
        if (name == "syscw:") {
            w.calls = value;
        } else if (name == "wchar:") {
            w.bytes = value;
        }
    }
    return w;
}

struct FrameCase {
    const char* what;
    std::function<void(CellBuffer&, CursorState&)> change;
    long least_writes;
    long most_writes;
    long most_bytes;
};

const std::vector<FrameCase>& frame_cases() {
    static const std::vector<FrameCase> cases = {
        {"a SPACE's line in the times column",
         [](CellBuffer& c, CursorState&) { c.write_text(11, 61, "1 00:01.4", kWhiteOnGreen); }, 1,
         1, 60},
        {"cells on three lines far apart (three cursor moves)",
         [](CellBuffer& c, CursorState&) {
             c.at(0, 0).character = 'X';
             c.at(12, 40).character = 'Y';
             c.at(24, 78).character = 'Z';
         },
         1, 1, 120},
        {"the same frame again", [](CellBuffer&, CursorState&) {}, 0, 0, 0},
        {"the cursor shown on a field",
         [](CellBuffer&, CursorState& k) {
             k = CursorState{true, 11, 7};
         },
         1, 2, 40},
        {"the cursor moved along the field, no cell changed",
         [](CellBuffer&, CursorState& k) { k.column = 9; }, 1, 1, 20},
        {"the cursor hidden again", [](CellBuffer&, CursorState& k) { k.visible = false; }, 1, 2,
         20},
    };
    return cases;
}

// In the child, on the pseudo-terminal: one line per case, "calls bytes".
[[noreturn]] void draw_the_cases(int report_fd) {
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    std::string report;
    try {
        platform::SystemClock clock;
        NcursesTerminal terminal(clock);
        terminal.start();
        CellBuffer cells;
        cells.clear(kGreyOnBlack);
        cells.write_text(0, 10, "Talvorn", kWhiteOnGreen);
        CursorState cursor;
        terminal.present(cells, cursor);  // the first frame goes whole
        // The count read once before the counting: what its first read sets
        // up (a sanitizer's checks write to pipes of their own) is not counted.
        written_by_this_thread();
        for (const FrameCase& c : frame_cases()) {
            c.change(cells, cursor);
            const Written before = written_by_this_thread();
            terminal.present(cells, cursor);
            const Written after = written_by_this_thread();
            report += std::to_string(after.calls - before.calls) + " " +
                      std::to_string(after.bytes - before.bytes) + "\n";
        }
        terminal.stop();
    } catch (const std::exception& e) {
        report = std::string("failed: ") + e.what() + "\n";
    }
    [[maybe_unused]] const auto n = ::write(report_fd, report.data(), report.size());
    ::_exit(0);
}

// Runs the child on an 80 x 25 pseudo-terminal, reading all it draws, and
// returns its report.
std::string report_of_the_child() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return "no pipe";
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::close(pipe_fds[0]);
        draw_the_cases(pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    if (pid < 0) {
        ::close(pipe_fds[0]);
        return "no pseudo-terminal";
    }
    std::string report;
    bool report_open = true;
    bool terminal_open = true;
    while (report_open) {
        pollfd fds[2] = {{pipe_fds[0], POLLIN, 0}, {terminal_open ? master : -1, POLLIN, 0}};
        if (::poll(fds, 2, 10'000) <= 0) {
            break;  // the child hangs: what came so far fails the test
        }
        char buffer[4096];
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
            ::read(master, buffer, sizeof buffer) <= 0) {
            terminal_open = false;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                report_open = false;
            } else {
                report.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(pipe_fds[0]);
    ::kill(pid, SIGKILL);  // gone already unless it hangs
    ::waitpid(pid, nullptr, 0);
    ::close(master);
    return report;
}

// One frame is one write: the terminal never shows half of it, and a SPACE's
// line costs one system call. A frame that changes nothing sends nothing.
TEST(CursesFrame, GoesOutInOneWriteOfItsChangedCellsAndNotAtAllUnchanged) {
    const std::string report = report_of_the_child();
    std::istringstream lines(report);
    for (const FrameCase& c : frame_cases()) {
        long calls = -1;
        long bytes = -1;
        ASSERT_TRUE(lines >> calls >> bytes) << c.what << ": the child said " << report;
        EXPECT_GE(calls, c.least_writes) << c.what;
        EXPECT_LE(calls, c.most_writes) << c.what;
        EXPECT_LE(bytes, c.most_bytes) << c.what;
    }
}

}  // namespace
}  // namespace talvorn::screen
