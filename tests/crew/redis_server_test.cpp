// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' own Redis server: a paused server stays paused whatever happens
// to the test's process group, so the tests of a silent server are sure of it.
#include "support/redis_server.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "support/crew_station.hpp"

namespace talvorn::testing {
namespace {

// The state letter of /proc/PID/stat ('T' stopped), or '?' when unreadable.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t name_end = text.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= text.size() ? '?' : text[name_end + 2];
}

TEST(TestRedisServer, APausedServerStaysPausedWhenTheTestsProcessGroupIsContinued) {
    RedisServer server;
    server.pause();
    ASSERT_TRUE(eventually([&] { return process_state(server.pid()) == 'T'; }));
    // What the kernel sends every process of the test's group when the group
    // is orphaned while one of them is stopped (SIGHUP too, which would end
    // the test runner here, so only SIGCONT).
    ASSERT_EQ(::kill(0, SIGCONT), 0);
    EXPECT_EQ(process_state(server.pid()), 'T');
    server.resume();
    EXPECT_TRUE(eventually([&] { return process_state(server.pid()) != 'T'; }));
}

}  // namespace
}  // namespace talvorn::testing
