// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "support/file_system_overrides.hpp"

namespace talvorn::testing {

// Every call of the file system seam, for counting calls and aiming faults.
enum class FsCall {
    CreateTemp,
    OpenRead,
    OpenReadWrite,
    Read,
    ReadAt,
    Write,
    WriteAt,
    Truncate,
    Info,
    Sync,
    Close,
    Rename,
    Unlink,
    Stat,
    WritableDirectory,
    DataSync,
    SyncDirectory,
    MakeDirectory,
    Link,
    Lstat,
    ListDirectory,
    OpenOrCreate,
    TryLock,
};
inline constexpr std::size_t kFsCallCount = 23;

// One planned failure: the `nth` call of `call` (counting only calls whose
// path contains `path_contains`) fails with `error`. With `short_count` the
// call succeeds but moves only that many bytes instead (a partly full disk).
struct Fault {
    FsCall call = FsCall::Write;
    int nth = 1;  // 1-based; 0 = every matching call
    int error = EIO;
    std::string path_contains;  // for handle calls: the path the handle was opened with
    std::optional<std::size_t> short_count;
};

// The `nth` matching call fails with `error` (nth 0: every matching call).
inline Fault fail_call(FsCall call, int nth, int error, std::string path_contains = {}) {
    Fault fault;
    fault.call = call;
    fault.nth = nth;
    fault.error = error;
    fault.path_contains = std::move(path_contains);
    return fault;
}

// The `nth` matching call moves at most `count` bytes.
inline Fault short_call(FsCall call, int nth, std::size_t count) {
    Fault fault;
    fault.call = call;
    fault.nth = nth;
    fault.short_count = count;
    return fault;
}

// A file system with failures planted on chosen calls: the real one, or the
// one given (a MemoryFileSystem). Calls that are not failed go through to it,
// so a close that "fails" still releases the handle. Calls may come from more
// than one thread (the journal is written from the input reader).
class FaultInjectingFileSystem final : public platform::FileSystem {
  public:
    FaultInjectingFileSystem() = default;
    // `backing` must outlive this one.
    explicit FaultInjectingFileSystem(platform::FileSystem& backing) : backing_(backing) {}

    void add_fault(Fault fault) {
        const std::lock_guard lock(mutex_);
        faults_.push_back({std::move(fault), 0});
    }
    // The disk is mended: every call goes through again.
    void clear_faults() {
        const std::lock_guard lock(mutex_);
        faults_.clear();
    }
    // Called around every data sync, on the syncing thread: a test holds a
    // sync there (a slow card, a stalled disk) and hears when it is over.
    void set_data_sync_hooks(std::function<void()> before, std::function<void()> after) {
        const std::lock_guard lock(mutex_);
        before_data_sync_ = std::move(before);
        after_data_sync_ = std::move(after);
    }
    // How many calls of that kind were made (faulted ones included).
    int calls(FsCall call) const {
        const std::lock_guard lock(mutex_);
        return counts_[static_cast<std::size_t>(call)];
    }
    // Every call in the order made, with its path ("" for a handle of unknown path).
    std::vector<std::pair<FsCall, std::string>> history() const {
        const std::lock_guard lock(mutex_);
        return history_;
    }

    TALVORN_TEST_FILE_SYSTEM_OVERRIDES

  private:
    struct Planned {
        Fault fault;
        int seen = 0;
    };

    // Counts the call and returns (a copy of) the fault that hits it, if any.
    std::optional<Fault> hit(FsCall call, const std::string& path);
    std::string path_of(platform::FileHandle handle) const;
    void remember(platform::FileHandle handle, const std::string& path);
    void forget(platform::FileHandle handle);

    mutable std::mutex mutex_;
    platform::PosixFileSystem real_;
    platform::FileSystem& backing_ = real_;
    std::vector<std::pair<FsCall, std::string>> history_;
    std::vector<Planned> faults_;
    std::array<int, kFsCallCount> counts_{};
    std::map<platform::FileHandle, std::string> paths_;
    std::function<void()> before_data_sync_;
    std::function<void()> after_data_sync_;
};

}  // namespace talvorn::testing
