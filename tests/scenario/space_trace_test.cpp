// SPDX-License-Identifier: GPL-3.0-or-later
// The stamps of a SPACE on its way to the screen: taken in order along the
// path, handed out once the frame showing it is out, and never claiming a
// durable arrival that the disk refused.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/space_trace.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/headless_session.hpp"
#include "support/paths.hpp"
#include "support/race_script.hpp"

namespace talvorn::testing {
namespace {

using platform::SpaceStages;
using screen::CellBuffer;

TEST(SpaceTrace, StagesComeInOrderAndSumToTheWhole) {
    struct Case {
        const char* name;
        bool sync_fails;
    };
    for (const Case& c : {Case{"synced", false}, Case{"sync refused", true}}) {
        SCOPED_TRACE(c.name);
        FaultInjectingFileSystem files;
        HeadlessSession session(&files);
        std::int64_t pressed_us = 0;
        SpaceStages seen;
        begin_race(session.terminal)
            .click(6, 66)  // START
            .advance_hundredths(1000)
            .space()
            .then([&](const CellBuffer&) {
                EXPECT_TRUE(platform::stages_in_order(session.screen.last_space()));
                if (c.sync_fails) {
                    files.add_fault(fail_call(FsCall::DataSync, 0, ENOSPC, "race-current.journal"));
                }
            })
            .advance_hundredths(700)
            .then([&](const CellBuffer&) { pressed_us = session.clock.monotonic_us(); })
            .space()
            .then([&](const CellBuffer& cells) {
                seen = session.screen.last_space();
                EXPECT_EQ(text_at(cells, 13, 60, 3), "  2") << "its frame is the one out";
            })
            .then([&](const CellBuffer&) { files.clear_faults(); })
            .escape();
        ASSERT_EQ(session.run(), 0);

        EXPECT_EQ(seen.arrival_us, pressed_us) << "the newest SPACE, at its own stamp";
        if (c.sync_fails) {
            EXPECT_EQ(seen.durable_us, 0) << "an arrival the disk refused is not durable";
            EXPECT_FALSE(platform::stages_in_order(seen));
        } else {
            EXPECT_TRUE(platform::stages_in_order(seen));
            const std::int64_t stages =
                (seen.durable_us - seen.arrival_us) + (seen.taken_us - seen.durable_us) +
                (seen.drawn_us - seen.taken_us) + (seen.written_us - seen.drawn_us);
            EXPECT_EQ(stages, seen.written_us - seen.arrival_us);
        }
        EXPECT_GE(seen.taken_us, seen.arrival_us);
        EXPECT_GE(seen.written_us, seen.drawn_us);
    }
}

TEST(SpaceTrace, OrderRejectsAStampThatGoesBack) {
    const SpaceStages good{10, 12, 15, 15, 20};
    EXPECT_TRUE(platform::stages_in_order(good));
    const struct {
        const char* name;
        std::int64_t SpaceStages::*field;
        std::int64_t value;
    } faults[] = {
        {"no arrival", &SpaceStages::arrival_us, 0},
        {"durable before arrival", &SpaceStages::durable_us, 9},
        {"taken before durable", &SpaceStages::taken_us, 11},
        {"drawn before taken", &SpaceStages::drawn_us, 14},
        {"written before drawn", &SpaceStages::written_us, 14},
    };
    for (const auto& f : faults) {
        SpaceStages s = good;
        s.*f.field = f.value;
        EXPECT_FALSE(platform::stages_in_order(s)) << f.name;
    }
}

// This thread's write() calls so far, as the kernel counts them.
long writes_by_this_thread() {
    std::ifstream in("/proc/thread-self/io");
    std::string name;
    long value = 0;
    while (in >> name >> value) {
        if (name == "syscw:") {
            return value;
        }
    }
    return -1;
}

// Only the benchmark names a trace file: without the variable (or with it
// empty) the timer makes no file and writes nothing, not even to a descriptor
// it happens to hold; with it, each SPACE is one record in one write.
TEST(SpaceTrace, NothingIsWrittenUnlessTheVariableNamesAFile) {
    struct Case {
        const char* name;
        std::optional<const char*> variable;
        long writes;
        bool file_made;
    };
    const Case cases[] = {
        {"unset", std::nullopt, 0, false},
        {"empty", "", 0, false},
        {"a file's name", "trace.bin", 1, true},
    };
    const char* const before = std::getenv("TALVORN_SPACE_TRACE");
    const std::optional<std::string> kept =
        before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    const std::filesystem::path working = std::filesystem::current_path();
    writes_by_this_thread();  // what its first read sets up is not counted
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        std::filesystem::current_path(temp.path());
        if (c.variable) {
            ::setenv("TALVORN_SPACE_TRACE", *c.variable, 1);
        } else {
            ::unsetenv("TALVORN_SPACE_TRACE");
        }
        const long writes_before = writes_by_this_thread();
        {
            const platform::SpaceTraceFile trace;
            trace.write(SpaceStages{10, 12, 15, 15, 20});
        }
        EXPECT_EQ(writes_by_this_thread() - writes_before, c.writes);
        const auto entries = std::distance(std::filesystem::directory_iterator(temp.path()),
                                           std::filesystem::directory_iterator());
        EXPECT_EQ(entries, c.file_made ? 1 : 0);
        if (c.file_made) {
            EXPECT_EQ(std::filesystem::file_size(temp.path() / *c.variable), sizeof(SpaceStages));
        }
        std::filesystem::current_path(working);
    }
    if (kept) {
        ::setenv("TALVORN_SPACE_TRACE", kept->c_str(), 1);
    } else {
        ::unsetenv("TALVORN_SPACE_TRACE");
    }
}

}  // namespace
}  // namespace talvorn::testing
