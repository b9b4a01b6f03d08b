// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_error.hpp"

namespace talvorn::platform {

// Waits for a file to be replaced (renamed over, or written and closed) and
// takes SIGINT and SIGTERM as a request to stop. The signals are blocked from
// start() on and read only inside wait(), so whatever the caller does between
// two waits (writing an output) is never cut short by them.
class FileWatcher {
  public:
    enum class Event { Replaced, Stopped, Failed };

    FileWatcher() = default;
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches `file`'s directory for that name. False (with error()) when the
    // directory cannot be watched.
    bool start(const std::filesystem::path& file);
    // The same for several files (in one directory or several): a change to
    // any of them counts.
    bool start(const std::vector<std::filesystem::path>& files);
    // Blocks until a file is replaced or a stop signal arrives; events that
    // arrived together count as one replacement.
    Event wait();

    const std::optional<FileError>& error() const { return error_; }

  private:
    bool fail(const char* operation, const std::string& path, int error_number);
    void stop();

    int inotify_fd_ = -1;
    int signal_fd_ = -1;
    struct Watch {
        int descriptor = -1;
        std::string directory;
        std::string name;
    };
    std::vector<Watch> watches_;
    std::string directory_;  // the first file's, named in errors
    sigset_t previous_mask_{};
    bool mask_changed_ = false;
    std::optional<FileError> error_;
};

}  // namespace talvorn::platform
