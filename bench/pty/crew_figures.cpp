// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/crew_figures.hpp"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty/press_sampler.hpp"
#include "pty/pty_child.hpp"
#include "pty/slow_presses.hpp"
#include "pty/space_stages.hpp"
#include "pty/timer_run.hpp"

extern char** environ;

namespace talvorn::bench {

namespace {

constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kTenth = 100'000;

int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot find a free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

bool port_answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    bool up = false;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        up = ::write(fd, "PING\r\n", 6) == 6;
        char reply[16] = {};
        up = up && ::read(fd, reply, sizeof reply) > 0 && reply[0] == '+';
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return up;
}

// The harness's own redis-server: loopback, a scratch directory, no snapshots.
class BenchRedis {
  public:
    BenchRedis() : port_(free_loopback_port()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "talvorn-redis-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create the server's directory");
        }
        directory_ = pattern;
        std::vector<std::string> words = {"redis-server",
                                          "--bind",
                                          "127.0.0.1",
                                          "--port",
                                          std::to_string(port_),
                                          "--dir",
                                          directory_.string(),
                                          "--save",
                                          "",
                                          "--appendonly",
                                          "no",
                                          "--logfile",
                                          (directory_ / "redis.log").string()};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // A session of its own, so that the kernel's SIGCONT to an orphaned
        // process group never wakes the server this bench has stopped.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        const int spawned =
            ::posix_spawnp(&pid_, "redis-server", nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            throw std::runtime_error("cannot start redis-server");
        }
        const std::int64_t deadline = now_us() + 10 * kSecond;
        while (!port_answers(port_)) {
            if (now_us() > deadline) {
                throw std::runtime_error("redis-server did not answer");
            }
            ::usleep(5000);
        }
    }
    ~BenchRedis() {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    BenchRedis(const BenchRedis&) = delete;
    BenchRedis& operator=(const BenchRedis&) = delete;

    int port() const { return port_; }
    void stop() { ::kill(pid_, SIGSTOP); }
    void go_on() { ::kill(pid_, SIGCONT); }

  private:
    int port_;
    pid_t pid_ = -1;
    std::filesystem::path directory_;
};

void pump_precisely_until(TimerRun& run, std::int64_t instant) {
    run.pump_until(instant - 1000);
    while (now_us() < instant) {
    }
}

double median(const std::vector<double>& values) {
    return percentile(values, 50);
}

std::vector<std::string> crew_arguments(int port) {
    return {"--crew",    "redis://127.0.0.1:" + std::to_string(port) + "/bench",
            "--station", "T1",
            "--role",    "times"};
}

// The whole race on one timer: each SPACE as the harness saw it, with the
// kernel's counts from just before its key to the screen showing it;
// `halfway` runs once half of the presses are in.
struct RowPresses {
    std::vector<PressSeen> seen;
    std::vector<PressCounts> counts;
};

RowPresses time_presses(TimerRun& run, int presses, const std::function<void()>& halfway,
                        const std::function<bool(const VtScreen&)>& ready) {
    run.wait_for(setup_screen_painted, 5 * kSecond, "the set-up screen");
    run.click(19, 50);  // * OK *
    run.wait_for(timing_screen_painted, 5 * kSecond, "the timing screen");
    run.wait_for(ready, 10 * kSecond, "the crew mark");
    const std::int64_t start = now_us();
    run.click(6, 66);  // START
    run.wait_for([](const VtScreen& s) { return s.text(4, 71, 4) != "00.0"; }, 2 * kSecond,
                 "the clock to run");
    std::mt19937 random(20270103);
    std::uniform_int_distribution<std::int64_t> phase(3'000, kTenth - 3'000);
    const DiskNumbers disk = disk_of(run.directory().string());
    RowPresses out;
    for (int k = 1; k <= presses; ++k) {
        if (k == presses / 2 + 1 && halfway) {
            halfway();
        }
        const std::int64_t since = now_us() - start;
        std::int64_t at = start + since / kTenth * kTenth + phase(random);
        if (at < now_us() + 2500) {
            at += kTenth;
        }
        // The look at /proc comes before the last two milliseconds' spin,
        // so it costs the press nothing.
        run.pump_until(at - 2000);
        const PressSample before = sample_press(run.child().pid(), disk);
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
        out.counts.push_back(counts_between(before, sample_press(run.child().pid(), disk)));
        out.seen.push_back(PressSeen{written, seen});
    }
    return out;
}

std::vector<double> latencies_of(const std::vector<TracedPress>& presses) {
    std::vector<double> ms;
    for (const TracedPress& press : presses) {
        ms.push_back(press.whole_ms);
    }
    return ms;
}

void record(Figures& out, const std::string& name, const std::vector<double>& latencies) {
    out["crew_" + name + "_ms_median"] = median(latencies);
    out["crew_" + name + "_ms_p99"] = percentile(latencies, 99);
    out["crew_" + name + "_ms_max"] = *std::max_element(latencies.begin(), latencies.end());
}

bool mark_says(const VtScreen& s, const std::string& text) {
    return s.text(1, 59, static_cast<int>(text.size())) == text;
}

// "CREW OFFLINE" before the stream was ever seen, "OFFLINE 12 BEHIND" after.
bool mark_says_offline(const VtScreen& s) {
    return s.text(1, 59, 22).find("OFFLINE") != std::string::npos;
}

void end_run(TimerRun& run) {
    run.key("\x1b");  // Escape: the silent save, then the end
    if (!run.child().wait_exit(10 * kSecond)) {
        throw std::runtime_error("the timer did not end after Escape");
    }
}

std::map<std::string, std::string> traced_environment() {
    return {{kSpaceTraceVariable, kSpaceTraceName}};
}

// Ends the run and pairs its presses with the timer's trace of them.
void finish_row(TimerRun& run, const RowPresses& presses, int repeat,
                std::vector<TracedPress>& into) {
    end_run(run);
    const std::vector<PressStages> stages =
        pair_space_stages(run.directory() / kSpaceTraceName, presses.seen);
    for (std::size_t i = 0; i < presses.seen.size(); ++i) {
        const PressSeen& seen = presses.seen[i];
        into.push_back(TracedPress{repeat, static_cast<int>(i) + 1,
                                   static_cast<double>(seen.seen_us - seen.written_us) / 1000.0,
                                   stages[i], presses.counts[i]});
    }
}

struct CrewRows {
    std::vector<TracedPress> alone, publishing, unreachable, stopped;
};

void run_rows_once(int presses, const std::string& program, int repeat, CrewRows& rows,
                   Figures& out) {
    const auto nothing = [](const VtScreen&) { return true; };
    {
        TimerRun run(program, "xterm-256color", traced_environment());
        finish_row(run, time_presses(run, presses, nullptr, nothing), repeat, rows.alone);
    }
    {
        BenchRedis redis;
        TimerRun run(program, "xterm-256color", traced_environment(), crew_arguments(redis.port()));
        const RowPresses seen = time_presses(run, presses, nullptr, [](const VtScreen& s) {
            return mark_says(s, "CREW CONNECTED");
        });
        finish_row(run, seen, repeat, rows.publishing);
    }
    {
        const int nobody = free_loopback_port();
        TimerRun run(program, "xterm-256color", traced_environment(), crew_arguments(nobody));
        const RowPresses seen = time_presses(
            run, presses, nullptr, [](const VtScreen& s) { return mark_says_offline(s); });
        finish_row(run, seen, repeat, rows.unreachable);
    }
    {
        BenchRedis redis;
        TimerRun run(program, "xterm-256color", traced_environment(), crew_arguments(redis.port()));
        const RowPresses seen = time_presses(
            run, presses, [&redis] { redis.stop(); },
            [](const VtScreen& s) { return mark_says(s, "CREW CONNECTED"); });
        // Let the server go on: how long until the stream has every line again.
        run.wait_for([](const VtScreen& s) { return mark_says_offline(s); }, 10 * kSecond,
                     "the mark to say offline");
        const std::int64_t released = now_us();
        redis.go_on();
        const std::int64_t caught_up =
            run.wait_for([](const VtScreen& s) { return mark_says(s, "CREW CONNECTED"); },
                         10 * kSecond, "the mark to say connected again");
        const double catch_up_ms = static_cast<double>(caught_up - released) / 1000.0;
        out["crew_catch_up_ms"] = std::max(out["crew_catch_up_ms"], catch_up_ms);
        finish_row(run, seen, repeat, rows.stopped);
    }
}

double run_max(const std::vector<TracedPress>& presses, int repeat) {
    double most = 0;
    for (const TracedPress& press : presses) {
        if (press.run == repeat) {
            most = std::max(most, press.whole_ms);
        }
    }
    return most;
}

}  // namespace

void measure_crew(const HarnessOptions& options, Figures& out) {
    const int presses = std::clamp(options.presses, 2, 999);  // the finish table's places
    const int repeats = std::max(options.crew_runs, 1);
    out["crew_presses"] = presses * repeats;
    out["crew_runs"] = repeats;
    CrewRows rows;
    for (int repeat = 1; repeat <= repeats; ++repeat) {
        run_rows_once(presses, options.program, repeat, rows, out);
        out["crew_run" + std::to_string(repeat) + "_alone_ms_max"] = run_max(rows.alone, repeat);
        out["crew_run" + std::to_string(repeat) + "_publishing_ms_max"] =
            run_max(rows.publishing, repeat);
        out["crew_run" + std::to_string(repeat) + "_unreachable_ms_max"] =
            run_max(rows.unreachable, repeat);
        out["crew_run" + std::to_string(repeat) + "_stopped_ms_max"] =
            run_max(rows.stopped, repeat);
    }
    // Slow: far beyond the lone timer's own spread in the same runs.
    const std::vector<double> alone = latencies_of(rows.alone);
    const double slow_ms = std::max(2.0, 3 * percentile(alone, 99));
    out["crew_slow_ms"] = slow_ms;
    const std::pair<const char*, const std::vector<TracedPress>*> named[] = {
        {"alone", &rows.alone},
        {"publishing", &rows.publishing},
        {"unreachable", &rows.unreachable},
        {"stopped", &rows.stopped},
    };
    for (const auto& [name, row] : named) {
        record(out, name, latencies_of(*row));
        add_row_stage_figures(name, *row, out);
        add_slow_press_figures(name, *row, rows.alone, slow_ms, out);
        if (std::getenv("TALVORN_PTY_TRACE") != nullptr) {
            print_slow_presses(name, *row, slow_ms);
        }
    }
}

}  // namespace talvorn::bench
