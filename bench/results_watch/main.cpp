// SPDX-License-Identifier: GPL-3.0-or-later
// The results desk's watch mode from outside: the real talvorn-results runs
// with --watch on 9,998 entries; the results file (2,000 lines) is replaced by
// rename, as the timer saves it, and the time until the page has been renamed
// into place is taken from inotify. Prints "name value" lines for run-all.
//
//   talvorn_results_watch_bench --program PATH [--replacements N]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../results_amendments.hpp"

// Measures how long the watching program takes to publish a new page after its results file is
// replaced. main writes the inputs to a temporary directory, sets an inotify watch on it, starts
// the program and waits for the first page, so that start-up is not timed. Each round then renames
// a new race over the old one and waits for the page to be renamed into place. Figures are
// printed, and 0 returned, only if every round got its page. The program is stopped before the
// directory is removed.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The temporary stream is closed at the end of the statement, so the text has been handed to the
// system before the caller renames the file.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string entries() {
    std::string text = "bib,name,club,category\n";
    const char* const clubs[] = {"Fife AC", "Cupar Hill Runners", "Anster Haddies", ""};
    for (int bib = 1; bib <= 9998; ++bib) {
        // Clubs here hold no comma, so no field needs quotes: bib 1 gives "1,Runner 1,Cupar Hill
        // Runners,Category 1".
        text += std::to_string(bib) + ",Runner " + std::to_string(bib) + "," + clubs[bib % 4] +
                ",Category " + std::to_string(bib % 5) + "\n";
    }
    return text;
}

std::string race(int lines, int variant) {
    std::string text;
    for (int line = 1; line <= lines; ++line) {
        const int bib = (line * 7919 + variant) % 9998 + 1;
        const int tenths = 9000 + line * 9;
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%04d     %02d %02d.%d\r\n", bib, tenths / 600 % 100,
                      tenths / 10 % 60, tenths % 10);
        text += buffer;
    }
    return text;
}

// Waits for `name` to be renamed into the watched directory; false after 10 s.
bool wait_for_rename(int fd, const char* name) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Aligned for inotify_event, because the events are read in place through a cast pointer.
    alignas(inotify_event) char buffer[8192];
    while (Clock::now() < deadline) {
        pollfd fds{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline test; the one-second limit
        // keeps a silent directory from blocking the loop for good.
        if (poll(&fds, 1, 1000) <= 0) {
            continue;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in size: the header is followed by len bytes of name, padded with zeros.
            // The step to the next event must count both. A failed read gives -1 and skips this
            // loop.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // The race file's own rename raises the same kind of event in this directory, so the
            // name has to be compared as well.
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
                std::strcmp(event->name, name) == 0) {
                return true;
            }
        }
    }
    return false;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // Nearest rank, rounded up by adding just under 1 before truncating. With 50 values, 0.5 gives
    // rank 25 and 0.99 gives 49.5, hence rank 50, the largest. The list must not be empty.
    const auto rank = static_cast<std::size_t>(p * static_cast<double>(values.size()) + 0.999999);
    return values[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string program;
    int replacements = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--program") == 0) {
            program = argv[i + 1];
        } else if (std::strcmp(argv[i], "--replacements") == 0) {
            replacements = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (program.empty()) {
        std::fprintf(stderr, "usage: %s --program PATH [--replacements N]\n", argv[0]);
        return 2;
    }
    char pattern[] = "/tmp/talvorn-watch-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const std::filesystem::path dir = pattern;
    write_file(dir / "entries.csv", entries());
    write_file(dir / "RACE.TXT", race(2000, 0));
    write_file(dir / "amend.csv", talvorn::bench::bench_amendments());
    const int fd = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd, dir.c_str(), IN_MOVED_TO);

    std::vector<std::string> words = {program,
                                      "--entries",
                                      (dir / "entries.csv").string(),
                                      "--amend",
                                      (dir / "amend.csv").string(),
                                      "--watch",
                                      "-o",
                                      (dir / "live.html").string(),
                                      (dir / "RACE.TXT").string()};
    std::vector<char*> args;
    for (auto& word : words) {
        args.push_back(word.data());
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    int status = 1;
    // Its messages (none are expected) would only be noise in the table.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0 && wait_for_rename(fd, "live.html")) {
        std::vector<double> ms;
        for (int r = 1; r <= replacements; ++r) {
            write_file(dir / "NEW.TXT", race(2000, r));
            const auto start = Clock::now();
            std::filesystem::rename(dir / "NEW.TXT", dir / "RACE.TXT");
            if (!wait_for_rename(fd, "live.html")) {
                break;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        if (static_cast<int>(ms.size()) == replacements) {
            std::printf("results_watch_replacements %d\n", replacements);
            std::printf("results_watch_ms_median %.3f\n", percentile(ms, 0.5));
            std::printf("results_watch_ms_p99 %.3f\n", percentile(ms, 0.99));
            status = 0;
        }
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    close(fd);
    std::filesystem::remove_all(dir);
    return status;
}
