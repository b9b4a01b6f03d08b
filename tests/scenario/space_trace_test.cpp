// SPDX-License-Identifier: GPL-3.0-or-later
// The stamps of a SPACE on its way to the screen: taken in order along the
// path, handed out once the frame showing it is out, and never claiming a
// durable arrival that the disk refused.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/space_trace.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/headless_session.hpp"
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

}  // namespace
}  // namespace talvorn::testing
