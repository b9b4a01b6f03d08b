// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_pump.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace talvorn::screen {
namespace {

// Checks the conversion of a wait in microseconds into whole milliseconds for poll: 1001 gives 2,
// so no wait ends early, -1 stays without limit, a huge value is capped at INT_MAX, and once
// terminating the result is 0.
TEST(InputPump, WaitsWholeMillisecondsRoundedUpAndNeverOnceTerminating) {
    struct Wait {
        std::int64_t timeout_us;
        bool terminating;
        int expected_ms;
    };
    for (const Wait& w :
         {Wait{0, false, 0}, Wait{1, false, 1}, Wait{999, false, 1}, Wait{1000, false, 1},
          Wait{1001, false, 2}, Wait{100'000, false, 100}, Wait{-1, false, -1},
          Wait{INT64_MAX / 2, false, INT_MAX}, Wait{-1, true, 0}, Wait{100'000, true, 0}}) {
        EXPECT_EQ(poll_timeout_ms(w.timeout_us, w.terminating), w.expected_ms)
            << w.timeout_us << " us" << (w.terminating ? ", terminating" : "");
    }
}

}  // namespace
}  // namespace talvorn::screen
