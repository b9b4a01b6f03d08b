// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/paths.hpp"

namespace talvorn::testing {

// A private redis-server for one test: its own directory, a free loopback
// port, no snapshots; with `append_only` an append-only file in its
// directory, synced on every write. Stopped by its pid, nothing left behind.
class RedisServer {
  public:
    struct Options {
        std::optional<std::string> password;
        bool append_only = false;
    };

    // Starts the server and waits until it answers; throws std::runtime_error
    // with its log when it does not within a few seconds.
    explicit RedisServer(Options options);
    RedisServer() : RedisServer(Options{}) {}
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // "redis://127.0.0.1:PORT/CREW"
    std::string address(const std::string& crew) const;

    void kill_hard();  // SIGKILL, as a power cut would
    void pause();      // SIGSTOP: the port accepts, nothing answers
    void resume();     // SIGCONT
    // Starts it again on the same port and directory (after kill_hard, or to
    // drop what it held when `forget` removes the append-only file first).
    void restart(bool forget = false);
    bool running() const { return pid_ > 0; }

    std::string log() const;

  private:
    void start();
    void stop();

    Options options_;
    TempDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool paused_ = false;
};

}  // namespace talvorn::testing
