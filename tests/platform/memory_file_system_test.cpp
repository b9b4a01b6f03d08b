// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory file system the fuzz targets run on must answer as the real
// one does, or what they find (and miss) says nothing of the program on disk.
#include "support/memory_file_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/line_sequential_file.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

using testing::fail_call;
using testing::FaultInjectingFileSystem;
using testing::FsCall;
using testing::MemoryFileSystem;
using testing::TempDir;

// What a run of calls gave: each call's error (0 for success) and what was read.
struct Trace {
    std::vector<int> errors;
    std::vector<std::string> reads;
    std::vector<std::string> names;
};

std::string read_at(FileSystem& fs, FileHandle handle, std::size_t size, std::uint64_t offset,
                    Trace& trace) {
    std::string buffer(size, '?');
    const auto got = fs.read_at(handle, buffer.data(), size, offset);
    trace.errors.push_back(got.error);
    buffer.resize(got.value);
    return buffer;
}

// The calls the saves, the control record and the journal make, with the
// edges they meet: a gap written past the end, reads past it, a rename over
// a file and into a missing directory, a name taken twice.
Trace run_calls(FileSystem& fs, const std::string& root) {
    Trace trace;
    auto note = [&](int error) { trace.errors.push_back(error); };

    const auto temp = fs.create_temp(root, "RESULTS");
    note(temp.error);
    note(fs.write(temp.value.handle, "abc", 3).error);
    note(fs.write_at(temp.value.handle, "Z", 1, 5).error);
    trace.reads.push_back(read_at(fs, temp.value.handle, 10, 0, trace));
    trace.reads.push_back(read_at(fs, temp.value.handle, 4, 6, trace));
    const auto size = fs.info(temp.value.handle);
    note(size.error);
    trace.reads.push_back(std::to_string(size.value.size));
    note(fs.data_sync(temp.value.handle).error);
    note(fs.close(temp.value.handle).error);
    note(fs.close(temp.value.handle).error);

    const std::string file = root + "/TALVORN.TXT";
    note(fs.rename(temp.value.path, file).error);
    note(fs.rename(file, root + "/missing/TALVORN.TXT").error);
    note(fs.sync_directory(root).error);
    note(fs.stat(file).error);
    note(fs.stat(root + "/none").error);
    note(fs.open_read(root + "/none").error);

    const auto rw = fs.open_read_write(file);
    note(rw.error);
    note(fs.truncate(rw.value, 2).error);
    note(fs.write_at(rw.value, "XYZ", 3, 1).error);
    trace.reads.push_back(read_at(fs, rw.value, 10, 0, trace));
    note(fs.close(rw.value).error);

    note(fs.make_directory(root + "/archive", 0700).error);
    note(fs.make_directory(root + "/archive", 0700).error);
    note(fs.make_directory(root + "/no/archive", 0700).error);
    note(fs.link(file, root + "/archive/copy").error);
    note(fs.link(file, root + "/archive/copy").error);
    const auto created = fs.open_or_create(root + "/archive/lock");
    note(created.error);
    note(fs.try_lock(created.value).error);
    note(fs.close(created.value).error);
    note(fs.unlink(root + "/archive/copy").error);
    note(fs.unlink(root + "/archive/copy").error);

    auto names = fs.list_directory(root);
    note(names.error);
    std::sort(names.value.begin(), names.value.end());
    trace.names = names.value;
    return trace;
}

TEST(MemoryFileSystem, AnswersTheCallsAsTheRealOneDoes) {
    TempDir dir;
    PosixFileSystem real;
    const Trace on_disk = run_calls(real, dir.path().string());

    MemoryFileSystem memory;
    const Trace in_memory = run_calls(memory, "/mem");

    EXPECT_EQ(in_memory.errors, on_disk.errors);
    EXPECT_EQ(in_memory.reads, on_disk.reads);
    EXPECT_EQ(in_memory.names, on_disk.names);
    EXPECT_EQ(memory.open_handles(), 0);
}

TEST(MemoryFileSystem, TakesPlantedFaultsLikeTheRealOne) {
    MemoryFileSystem memory;
    memory.files["/mem/TALVORN.TXT"] = "old\r\n";
    FaultInjectingFileSystem fs(memory);
    fs.add_fault(fail_call(FsCall::Write, 1, ENOSPC));

    const auto error = write_line_sequential_file(fs, "/mem/TALVORN.TXT", {"new"});

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->error_number, ENOSPC);
    EXPECT_EQ(memory.files["/mem/TALVORN.TXT"], "old\r\n");
    EXPECT_EQ(memory.files.size(), 1U) << "the temporary file is left behind";
    EXPECT_EQ(memory.open_handles(), 0);
    EXPECT_EQ(fs.calls(FsCall::Rename), 0);
}

}  // namespace
}  // namespace talvorn::platform
