// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace talvorn::testing {

// A program run by a test with its standard error on a pipe, killed by its
// pid when the test ends early. Every wait is bounded.
class SpawnedProgram {
  public:
    SpawnedProgram(const std::string& binary, std::vector<std::string> words);
    ~SpawnedProgram();
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    // True from a start with standard error on the pipe until stop().
    bool started() const { return pid_ > 0 && err_ >= 0; }
    // True when standard error has shown `text` within `limit`.
    bool wait_for_message(const std::string& text, std::chrono::milliseconds limit);
    const std::string& messages() const { return messages_; }
    // Reads what standard error holds now, without waiting, so that a
    // program that writes much is never held up by a full pipe.
    void drain();
    // Sends `signal` and returns the exit status (-1 when killed by a signal).
    int stop(int signal);

  private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::string messages_;
};

// Waits for files renamed into a directory (or written and closed there).
class RenameWatch {
  public:
    explicit RenameWatch(const std::filesystem::path& dir);
    ~RenameWatch();
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    // True when `name` was renamed into place within `limit`.
    bool wait_for_rename(const std::string& name, std::chrono::milliseconds limit);

  private:
    int fd_ = -1;
};

}  // namespace talvorn::testing
