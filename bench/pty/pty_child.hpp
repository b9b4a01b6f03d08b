// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorn::bench {

// Monotonic microseconds, the clock the timer stamps its input with.
std::int64_t now_us();

struct ChildOptions {
    std::vector<std::string> argv;
    std::map<std::string, std::string> environment;  // set in the child
    std::vector<std::string> unset;                  // removed from the child's environment
    std::string working_directory;
    int lines = 25;
    int columns = 80;
};

// A program running on its own pseudo-terminal. The harness plays the
// terminal: it writes what the keyboard and the mouse would send, and reads
// what the program draws, each read stamped as it arrives.
class PtyChild {
  public:
    explicit PtyChild(const ChildOptions& options);
    ~PtyChild();  // kills the program if it still runs
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    pid_t pid() const { return pid_; }

    void write(std::string_view bytes);
    // Waits up to timeout_us for output and appends what has come; returns
    // the number of bytes read (0 on timeout or once the program has gone).
    std::size_t read_some(std::string& out, std::int64_t timeout_us);
    // Stamp of the last read that returned bytes.
    std::int64_t last_read_us() const { return last_read_us_; }
    std::uint64_t bytes_read() const { return bytes_read_; }
    // The program's side of the terminal is closed: it has ended.
    bool hung_up() const { return hung_up_; }

    // Waits for the program to end, reading (and dropping) its output
    // meanwhile; its exit status, or nothing on timeout.
    std::optional<int> wait_exit(std::int64_t timeout_us);
    void kill_now();

    // CPU time the program has used (user and system), in nanoseconds.
    std::int64_t cpu_ns() const;
    // Resident and peak resident memory in kilobytes (VmRSS, VmHWM).
    std::int64_t resident_kb(const char* field = "VmRSS:") const;

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::optional<int> status_;
    std::int64_t last_read_us_ = 0;
    std::uint64_t bytes_read_ = 0;
    bool hung_up_ = false;
};

}  // namespace talvorn::bench
