// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/redis_server.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace talvorn::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kReadyTimeout = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr int kStartAttempts = 5;

// A port the kernel just gave out on loopback; free again the moment the
// socket closes, so redis-server can take it.
int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("cannot make a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot find a free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// The process id of the Redis server on `port`, or -1 while none answers:
// another test's server may hold a port this one was handed, and must never
// be taken for it.
pid_t server_pid_at(int port, const std::optional<std::string>& password) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    pid_t pid = -1;
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string ask;
        if (password) {
            ask += "AUTH " + *password + "\r\n";
        }
        ask += "INFO server\r\n";
        if (::write(fd, ask.data(), ask.size()) == static_cast<ssize_t>(ask.size())) {
            std::string reply;
            char chunk[4096];
            constexpr std::string_view kField = "process_id:";
            for (;;) {
                const auto at = reply.find(kField);
                if (at != std::string::npos && reply.find('\r', at) != std::string::npos) {
                    pid = static_cast<pid_t>(std::atol(reply.c_str() + at + kField.size()));
                    break;
                }
                const ssize_t got = ::read(fd, chunk, sizeof chunk);
                if (got <= 0) {
                    break;
                }
                reply.append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
    ::close(fd);
    return pid;
}

}  // namespace

RedisServer::RedisServer(Options options) : options_(std::move(options)) {
    // A port handed out free can be taken by another test's server before this
    // one binds it: then this one ends at once, and another port is tried.
    for (int attempt = 1;; ++attempt) {
        port_ = free_loopback_port();
        try {
            start();
            return;
        } catch (const std::runtime_error&) {
            if (attempt == kStartAttempts) {
                throw;
            }
        }
    }
}

RedisServer::~RedisServer() {
    stop();
}

std::string RedisServer::address(const std::string& crew) const {
    return "redis://127.0.0.1:" + std::to_string(port_) + "/" + crew;
}

void RedisServer::start() {
    const fs::path config = dir_.path() / "redis.conf";
    {
        std::ofstream out(config);
        out << "bind 127.0.0.1\n"
            << "port " << port_ << "\n"
            << "dir " << dir_.path().string() << "\n"
            << "logfile " << (dir_.path() / "redis.log").string() << "\n"
            << "save \"\"\n"
            << "daemonize no\n"
            << "protected-mode yes\n"
            << "appendonly " << (options_.append_only ? "yes" : "no") << "\n"
            << "appendfsync always\n";
        if (options_.password) {
            out << "requirepass " << *options_.password << "\n";
        }
    }
    std::vector<std::string> arguments = {"redis-server", config.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Its output goes to its log, never to the test's: a server left behind
    // by a crashed test must not hold the test's pipes open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A session of its own: when the test's process group is orphaned (its
    // last process with a parent outside it ends) while a member is stopped,
    // the kernel sends the whole group SIGCONT, and a paused server would
    // answer again in the middle of a test that counts on its silence.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawnp(&pid, "redis-server", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start redis-server");
    }
    pid_ = pid;
    paused_ = false;
    const auto deadline = Clock::now() + kReadyTimeout;
    while (server_pid_at(port_, options_.password) != pid_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("redis-server ended at start:\n" + log());
        }
        if (Clock::now() > deadline) {
            stop();
            throw std::runtime_error("redis-server did not answer in time:\n" + log());
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void RedisServer::stop() {
    if (pid_ <= 0) {
        return;
    }
    if (paused_) {
        ::kill(pid_, SIGCONT);
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    paused_ = false;
}

void RedisServer::kill_hard() {
    stop();
}

void RedisServer::pause() {
    if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0) {
        paused_ = true;
    }
}

void RedisServer::resume() {
    if (pid_ > 0 && ::kill(pid_, SIGCONT) == 0) {
        paused_ = false;
    }
}

void RedisServer::restart(bool forget) {
    stop();
    if (forget) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            if (entry.path().filename().string().rfind("appendonly", 0) == 0) {
                fs::remove_all(entry.path(), ignored);
            }
        }
    }
    start();
}

std::string RedisServer::log() const {
    std::ifstream in(dir_.path() / "redis.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace talvorn::testing
