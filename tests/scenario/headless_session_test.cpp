// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "screen/headless_terminal.hpp"
#include "support/headless_session.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;

// Escape on the set-up screen ends the program at once, before it waits for
// input again: a check scripted after it can never look at the screen.
TEST(HeadlessSession, ACheckThatNeverRanFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            HeadlessSession session;
            session.terminal.escape().then([](const CellBuffer&) {});
            EXPECT_EQ(session.run(), 0);
        },
        "1 scripted check(s) never ran: the program ended first");
}

TEST(HeadlessSession, ChecksThatRanLeaveTheTestAlone) {
    HeadlessSession session;
    bool looked = false;
    session.terminal.then([&](const CellBuffer&) { looked = true; }).escape();
    EXPECT_EQ(session.run(), 0);
    EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace talvorn::testing
