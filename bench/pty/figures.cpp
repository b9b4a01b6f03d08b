// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "pty/pty_child.hpp"
#include "pty/space_stages.hpp"
#include "pty/timer_run.hpp"

namespace talvorn::bench {

namespace {

// Drives the timer and the baseline children through pseudo-terminals and stores what it measures
// as figures under fixed names. Each public measurement starts a timer of its own; the race
// measurement also runs the idle and echo measurements while its timer is alive. Instants are
// microseconds of one clock, now_us(), and become milliseconds or seconds only when a figure is
// stored. A latency runs from just before the input is written to the moment the expected output
// is seen. The race keeps its presses in order, because line k of the results file is later
// compared with press k.
constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kTenth = 100'000;
// Output reads closer together than this belong to one screen update.
constexpr std::int64_t kBurstGapUs = 20'000;
// SPACE is pressed at least this far from a tenth boundary of the true
// elapsed time, so that the few microseconds between the harness's clock
// and the timer's reading of the same instant cannot move a press across a
// boundary: each recorded time must then be exactly the truncated tenth.
constexpr std::int64_t kBoundaryGuardUs = 3'000;

// Nearest rank, so an even count gives the lower of the two middle values, not their mean: of 1,
// 2, 3, 4 it is 2.
double median(const std::vector<double>& values) {
    return percentile(values, 50);
}

// Reads until the clock, or a spin for the last millisecond, reaches `instant`.
void pump_precisely_until(TimerRun& run, std::int64_t instant) {
    // Waiting in the kernel may overrun by some of a millisecond, so the wait stops 1000 us early
    // and the empty loop below covers the rest.
    run.pump_until(instant - 1000);
    while (now_us() < instant) {
    }
}

std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    // A file that cannot be opened gives no lines, which shows up later as a count of zero and not
    // as an exception.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The results line's time "MM SS.T" in tenths; -1 when it is not one.
long recorded_tenths(const std::string& line) {
    // The time fills the last seven of 16 characters: minutes at 9, seconds at 12, the tenth at
    // 15. "12 04.5" gives 12 * 600 + 4 * 10 + 5 = 7245.
    if (line.size() != 16 || line[11] != ' ' || line[14] != '.') {
        return -1;
    }
    const long minutes = std::stol(line.substr(9, 2));
    const long seconds = std::stol(line.substr(12, 2));
    const long tenths = std::stol(line.substr(15, 1));
    return minutes * 600 + seconds * 10 + tenths;
}

// Sends a byte to a child that only echoes it and times the return. This is the share of a key's
// latency that belongs to the terminal and the scheduler, against which the timer's own figures
// can be read.
void measure_echo_baseline(const HarnessOptions& options, int count, Figures& out) {
    ChildOptions child_options;
    child_options.argv = {options.self, "--echo"};
    PtyChild echo(child_options);
    std::string got;
    // The child is ready once its first echo comes back.
    echo.write("x");
    while (got.empty()) {
        if (echo.read_some(got, 5 * kSecond) == 0) {
            throw std::runtime_error("the echo child did not answer");
        }
    }
    // The same pauses as between the presses: a terminal that has slept for
    // a while may take longer to wake than one kept busy.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int64_t> pause(kBoundaryGuardUs, kTenth - kBoundaryGuardUs);
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        got.clear();
        const std::int64_t at = now_us() + pause(random);
        // The wait goes through read_some, which may return early, so the time left is worked out
        // anew on each turn. The last millisecond is spun away, as before a press.
        for (std::int64_t left = at - 1000 - now_us(); left > 0; left = at - 1000 - now_us()) {
            echo.read_some(got, left);
        }
        while (now_us() < at) {
        }
        // Drops whatever came in during the pause, so that only an echo read after the write can
        // end the wait.
        got.clear();
        const std::int64_t written = now_us();
        echo.write("x");
        while (got.empty()) {
            if (echo.read_some(got, 5 * kSecond) == 0) {
                throw std::runtime_error("the echo child stopped answering");
            }
        }
        ms.push_back(static_cast<double>(echo.last_read_us() - written) / 1000.0);
    }
    echo.write("q");
    echo.wait_exit(5 * kSecond);
    out["baseline_echo_ms_median"] = median(ms);
    out["baseline_echo_ms_p99"] = percentile(ms, 99);
}

// Compares the processor time of the waiting timer with that of a child that never pauses, over
// the same window, and groups the timer's output into screen updates. The race clock must already
// be running, or there would be no updates to count.
void measure_idle(const HarnessOptions& options, TimerRun& run, Figures& out) {
    ChildOptions busy_options;
    // Two seconds more than the window: the child starts about 0.3 s before it and must still be
    // spinning when its processor time is read at the end.
    busy_options.argv = {options.self, "--busy-poll", std::to_string(options.idle_seconds + 2)};
    PtyChild busy(busy_options);
    run.pump_until(now_us() + 300'000);  // let the busy loop get going

    const std::int64_t timer_before = run.child().cpu_ns();
    const std::int64_t busy_before = busy.cpu_ns();
    const std::int64_t from = now_us();
    // Cleared before recording starts, so that the chunks cover the window alone.
    run.chunks().clear();
    run.record(true);
    run.pump_until(from + static_cast<std::int64_t>(options.idle_seconds * kSecond));
    run.record(false);
    const std::int64_t to = now_us();
    const std::int64_t timer_after = run.child().cpu_ns();
    const std::int64_t busy_after = busy.cpu_ns();
    busy.kill_now();

    // Processor time is in nanoseconds, so the window is too. 50 ms of processor time in a 10 s
    // window is 5e7 / 1e10, or 0.5 percent.
    const double window_ns = static_cast<double>(to - from) * 1000.0;
    out["idle_seconds"] = static_cast<double>(to - from) / kSecond;
    out["idle_cpu_percent"] = 100.0 * static_cast<double>(timer_after - timer_before) / window_ns;
    out["baseline_busy_poll_cpu_percent"] =
        100.0 * static_cast<double>(busy_after - busy_before) / window_ns;

    std::vector<double> bursts;
    // Far enough back that the first chunk opens a burst; without that, bursts.back() would be
    // called on an empty vector.
    std::int64_t last = -kSecond;
    for (const OutputChunk& chunk : run.chunks()) {
        // The gap is counted from the previous chunk, not from the start of the burst. Chunks at
        // 0, 15 and 30 ms are one update, and one at 100 ms begins the next.
        if (chunk.stamp_us - last > kBurstGapUs) {
            bursts.push_back(0);
        }
        bursts.back() += static_cast<double>(chunk.bytes);
        last = chunk.stamp_us;
    }
    out["clock_updates"] = static_cast<double>(bursts.size());
    out["update_bytes_median"] = bursts.empty() ? 0 : median(bursts);
    out["update_bytes_max"] = bursts.empty() ? 0 : *std::max_element(bursts.begin(), bursts.end());
}

}  // namespace

// Sorts its own copy, so the caller's samples keep their order. With ten values, p = 50 gives rank
// 5 and p = 99 gives rank ceil(9.9) = 10, the largest. The clamp keeps p = 0 at the first value.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Starts the timer afresh for each sample, from the spawn to the painted set-up screen, then does
// the same with a child that writes one line. The second figure is what starting any small program
// on a terminal costs.
void measure_start_up(const HarnessOptions& options, Figures& out) {
    std::vector<double> ms;
    std::vector<double> bytes;
    for (int i = 0; i < options.starts; ++i) {
        TimerRun run(options.program);
        const std::int64_t painted =
            run.wait_for(setup_screen_painted, 5 * kSecond, "the set-up screen");
        ms.push_back(static_cast<double>(painted - run.spawned_us()) / 1000.0);
        bytes.push_back(static_cast<double>(run.child().bytes_read()));
        run.key("\x1b");  // Escape on the set-up screen ends the program
        const auto status = run.child().wait_exit(5 * kSecond);
        if (!status || *status != 0) {
            throw std::runtime_error("the timer did not end cleanly after Escape");
        }
    }
    out["startup_ms_median"] = median(ms);
    out["startup_ms_p99"] = percentile(ms, 99);
    out["startup_runs"] = static_cast<double>(ms.size());
    out["setup_paint_bytes"] = median(bytes);

    std::vector<double> hello_ms;
    for (int i = 0; i < options.starts; ++i) {
        ChildOptions hello_options;
        hello_options.argv = {options.self, "--hello"};
        // Stamped before the child object is made, so that creating the process is part of the
        // sample.
        const std::int64_t spawned = now_us();
        PtyChild hello(hello_options);
        std::string got;
        // The text gathers over several reads, since one read may bring only part of the word.
        while (got.find("ready") == std::string::npos) {
            if (hello.read_some(got, 5 * kSecond) == 0) {
                throw std::runtime_error("the hello child wrote nothing");
            }
        }
        hello_ms.push_back(static_cast<double>(hello.last_read_us() - spawned) / 1000.0);
        hello.write("x");
        hello.wait_exit(5 * kSecond);
    }
    out["baseline_start_ms_median"] = median(hello_ms);
}

void measure_race(const HarnessOptions& options, Figures& out) {
    const int presses = std::clamp(options.presses, 1, 333);  // one grid page of bibs
    // The trace goes to the timer's working directory, named relative to it.
    TimerRun run(options.program, "xterm-256color", {{kSpaceTraceVariable, kSpaceTraceName}});
    run.wait_for(setup_screen_painted, 5 * kSecond, "the set-up screen");

    const std::uint64_t before_ok = run.child().bytes_read();
    run.click(19, 50);  // * OK *
    run.wait_for(timing_screen_painted, 5 * kSecond, "the timing screen");
    out["timing_paint_bytes"] = static_cast<double>(run.child().bytes_read() - before_ok);

    const std::int64_t start = now_us();
    run.click(6, 66);  // START
    run.wait_for([](const VtScreen& s) { return s.text(4, 71, 4) != "00.0"; }, 2 * kSecond,
                 "the clock to run");

    measure_idle(options, run, out);

    // SPACE: at a random point of a tenth, away from its boundaries.
    std::mt19937 random(20251017);
    std::uniform_int_distribution<std::int64_t> phase(kBoundaryGuardUs, kTenth - kBoundaryGuardUs);
    std::vector<double> space_ms;
    std::vector<std::int64_t> true_elapsed;
    std::vector<PressSeen> seen_presses;
    for (int k = 1; k <= presses; ++k) {
        const std::int64_t since = now_us() - start;
        std::int64_t at = start + since / kTenth * kTenth + phase(random);
        if (at < now_us() + 1500) {
            at += kTenth;
        }
        pump_precisely_until(run, at);
        const std::int64_t written = now_us();
        run.key(" ");
        const int line = panel_line_of(k);
        const std::string place = place_form(k);
        const std::int64_t seen = run.wait_for(
            [&](const VtScreen& s) {
                return s.text(line, 60, 3) == place && s.text(line, 66, 1) == ":";
            },
            2 * kSecond, "place " + std::to_string(k) + " in the times column");
        space_ms.push_back(static_cast<double>(seen - written) / 1000.0);
        seen_presses.push_back(PressSeen{written, seen});
        if (std::getenv("TALVORN_PTY_TRACE") != nullptr) {
            std::fprintf(stderr, "space %d phase %lld us latency %.3f ms\n", k,
                         static_cast<long long>((written - start) % kTenth), space_ms.back());
        }
        true_elapsed.push_back(written - start);
    }
    out["space_presses"] = presses;
    out["space_ms_median"] = median(space_ms);
    out["space_ms_p99"] = percentile(space_ms, 99);
    add_space_stages(run.directory() / kSpaceTraceName, seen_presses, out);

    // A click on bib k gives place k its bib; the clicks come after pauses
    // like the presses, so that both meet a timer that has been waiting.
    std::vector<double> click_ms;
    for (int k = 1; k <= presses; ++k) {
        const int grid_line = (k - 1) % 25 + 1;
        const int grid_column = 4 * ((k - 1) / 25) + 1 + 3;
        const int line = panel_line_of(k);
        const std::string place = place_form(k);
        const std::string bib = bib_form(k);
        pump_precisely_until(run, now_us() + phase(random));  // an operator's pause
        const std::int64_t written = now_us();
        run.click(grid_line, grid_column);
        const std::int64_t seen = run.wait_for(
            [&](const VtScreen& s) {
                return s.text(line, 72, 3) == place && s.text(line, 76, 4) == bib;
            },
            2 * kSecond, "bib " + std::to_string(k) + " in the bibs column");
        click_ms.push_back(static_cast<double>(seen - written) / 1000.0);
    }
    out["click_ms_median"] = median(click_ms);
    out["click_ms_p99"] = percentile(click_ms, 99);

    out["rss_kb"] = static_cast<double>(run.child().resident_kb("VmRSS:"));
    out["hwm_kb"] = static_cast<double>(run.child().resident_kb("VmHWM:"));

    measure_echo_baseline(options, presses, out);
    measure_fdatasync_baseline(run.directory() / "state", presses, out);

    run.key("\x1b");  // Escape: the silent save, then the end
    const auto status = run.child().wait_exit(5 * kSecond);
    if (!status || *status != 0) {
        throw std::runtime_error("the timer did not end cleanly after Escape");
    }

    const auto lines = read_lines(run.directory() / "TALVORN.TXT");
    int exact = 0;
    int ahead = 0;
    int late = 0;
    int bibs = 0;
    std::vector<double> behind_ms;
    for (int k = 1; k <= presses && k <= static_cast<int>(lines.size()); ++k) {
        const std::string& line = lines[static_cast<std::size_t>(k - 1)];
        const long tenths = recorded_tenths(line);
        const std::int64_t truth = true_elapsed[static_cast<std::size_t>(k - 1)];
        const std::int64_t behind = truth - tenths * kTenth;
        behind_ms.push_back(static_cast<double>(behind) / 1000.0);
        exact += tenths == truth / kTenth ? 1 : 0;
        ahead += behind < 0 ? 1 : 0;
        late += behind >= kTenth ? 1 : 0;
        bibs +=
            line.substr(0, 4) == std::string(4 - std::to_string(k).size(), '0') + std::to_string(k)
                ? 1
                : 0;
    }
    out["recorded_lines"] = static_cast<double>(lines.size());
    out["recorded_exact"] = exact;
    out["recorded_ahead"] = ahead;
    out["recorded_late"] = late;
    out["recorded_bibs_right"] = bibs;
    out["behind_ms_min"] =
        behind_ms.empty() ? 0 : *std::min_element(behind_ms.begin(), behind_ms.end());
    out["behind_ms_max"] =
        behind_ms.empty() ? 0 : *std::max_element(behind_ms.begin(), behind_ms.end());
}

namespace {

// A print scheduler that takes connections and never answers: a listening
// socket that nobody accepts from.
class SilentScheduler {
  public:
    // Binds and listens without ever accepting. The kernel completes connections into the backlog
    // of 16, so a client connects and then waits for an answer that does not come.
    explicit SilentScheduler(const std::filesystem::path& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        // A name as long as the field is refused too, because one byte must remain for the closing
        // zero. The copy below adds none and relies on the zeroed address.
        if (fd_ < 0 || name.size() >= sizeof address.sun_path) {
            throw std::runtime_error("cannot make the silent scheduler's socket");
        }
        name.copy(address.sun_path, name.size());
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0) {
            throw std::runtime_error("cannot listen on " + name);
        }
    }
    ~SilentScheduler() {
        ::close(fd_);
        // Closing a Unix socket leaves its name in the file system, so the file is removed
        // separately.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    SilentScheduler(const SilentScheduler&) = delete;
    SilentScheduler& operator=(const SilentScheduler&) = delete;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// "MM:SS.T" in tenths; -1 when it is not one.
long shown_tenths(const std::string& text) {
    if (text.size() != 7 || text[2] != ':' || text[5] != '.') {
        return -1;
    }
    return std::stol(text.substr(0, 2)) * 600 + std::stol(text.substr(3, 2)) * 10 +
           std::stol(text.substr(6, 1));
}

}  // namespace

// Presses SPACE while the timer is held up by a print system that does not answer, and checks that
// the finish carries the time of the press, not the time at which the wait ended.
void measure_printer_stall(const HarnessOptions& options, Figures& out) {
    const std::filesystem::path socket =
        std::filesystem::temp_directory_path() / ("talvorn-silent-" + std::to_string(getpid()));
    // Made before the timer, so that the socket is listening when the timer starts and outlives it
    // on the way out.
    SilentScheduler scheduler(socket);
    // The CUPS client library takes its server from CUPS_SERVER, and a path there means a local
    // socket.
    TimerRun run(options.program, "xterm-256color", {{"CUPS_SERVER", socket.string()}});
    run.wait_for(setup_screen_painted, 5 * kSecond, "the set-up screen");
    run.click(19, 50);  // * OK *
    run.wait_for(timing_screen_painted, 5 * kSecond, "the timing screen");
    const std::int64_t start = now_us();
    run.click(6, 66);  // START
    run.wait_for([](const VtScreen& s) { return s.text(4, 71, 4) != "00.0"; }, 2 * kSecond,
                 "the clock to run");
    run.click(25, 61);  // *Print*
    run.wait_for([](const VtScreen& s) { return s.contains("Print Page Options"); }, 5 * kSecond,
                 "the print dialog");
    const std::int64_t go = now_us();
    run.click(20, 46);  // * GO *: the scheduler takes the connection and never answers
    // One second in, away from a tenth's boundaries of the true elapsed time.
    std::int64_t at = go + kSecond;
    // Half a tenth leads away from either edge: a phase of 1,000 us becomes 51,000, and one of
    // 98,000 becomes 48,000 in the next tenth.
    const std::int64_t phase = (at - start) % kTenth;
    if (phase < kBoundaryGuardUs || phase > kTenth - kBoundaryGuardUs) {
        at += kTenth / 2;
    }
    pump_precisely_until(run, at);
    const std::int64_t pressed = now_us();
    run.key(" ");
    const std::int64_t told =
        run.wait_for([](const VtScreen& s) { return s.contains("Printer not Responding"); },
                     30 * kSecond, "the print system's time-out");
    // Answers the time-out message; the row for the earlier SPACE is looked for only after this.
    run.key("\r");  // RETURN
    const int line = panel_line_of(1);
    run.wait_for([&](const VtScreen& s) { return s.text(line, 60, 3) == place_form(1); },
                 5 * kSecond, "the finish of the SPACE in the times column");
    const long recorded = shown_tenths(run.screen().text(line, 64, 7));
    const std::int64_t truth = pressed - start;
    out["stall_seconds"] = static_cast<double>(told - go) / kSecond;
    out["stall_press_seconds_in"] = static_cast<double>(pressed - go) / kSecond;
    out["stall_recorded_tenths"] = static_cast<double>(recorded);
    out["stall_true_tenths"] = static_cast<double>(truth / kTenth);
    // Between 0 and 100 ms when the press was stamped as it happened. A time taken after the stall
    // would be later than the truth and make this negative.
    out["stall_behind_ms"] = static_cast<double>(truth - recorded * kTenth) / 1000.0;
    run.key("\x1b");
    run.child().wait_exit(5 * kSecond);
}

}  // namespace talvorn::bench
