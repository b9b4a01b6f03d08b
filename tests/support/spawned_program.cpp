// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/spawned_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace talvorn::testing {

namespace {

using Clock = std::chrono::steady_clock;

int milliseconds_left(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count())) + 1;
}

}  // namespace

SpawnedProgram::SpawnedProgram(const std::string& binary, std::vector<std::string> words) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return;
    }
    err_ = pipe_fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    words.insert(words.begin(), binary);
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
}

SpawnedProgram::~SpawnedProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) {
        close(err_);
    }
}

bool SpawnedProgram::wait_for_message(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline && messages_.find(text) == std::string::npos) {
        pollfd fds{err_, POLLIN, 0};
        if (poll(&fds, 1, milliseconds_left(deadline)) > 0) {
            char buffer[1024];
            const ssize_t got = read(err_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            messages_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return messages_.find(text) != std::string::npos;
}

void SpawnedProgram::drain() {
    pollfd fds{err_, POLLIN, 0};
    while (err_ >= 0 && poll(&fds, 1, 0) > 0) {
        char buffer[4096];
        const ssize_t got = read(err_, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        messages_.append(buffer, static_cast<std::size_t>(got));
    }
}

int SpawnedProgram::stop(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    char buffer[1024];
    for (ssize_t got; (got = read(err_, buffer, sizeof buffer)) > 0;) {
        messages_.append(buffer, static_cast<std::size_t>(got));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RenameWatch::RenameWatch(const std::filesystem::path& dir) {
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
}

RenameWatch::~RenameWatch() {
    close(fd_);
}

bool RenameWatch::wait_for_rename(const std::string& name, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    alignas(inotify_event) char buffer[8192];
    while (Clock::now() < deadline) {
        pollfd fds{fd_, POLLIN, 0};
        if (poll(&fds, 1, milliseconds_left(deadline)) <= 0) {
            continue;
        }
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name == event->name) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace talvorn::testing
