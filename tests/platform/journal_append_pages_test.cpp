// SPDX-License-Identifier: GPL-3.0-or-later
// What one append asks the disk to write: the page or two its line touches,
// as the kernel counts the bytes this thread dirtied (/proc/thread-self/io).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "platform/journal_store.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

constexpr std::int64_t kWallMs = 1'797'602'531'000;
constexpr long kPage = 4096;

std::optional<long> bytes_dirtied_by_this_thread() {
    std::ifstream in("/proc/thread-self/io");
    std::string name;
    long value = 0;
    while (in >> name >> value) {
        if (name == "write_bytes:") {
            return value;
        }
    }
    return std::nullopt;
}

// Each line's sync writes its own pages and no more, in the journal's first
// block and in one added as the text grew: the blocks of zeros were room, not
// something every sync carries again.
TEST(JournalAppendPages, EachAppendDirtiesOnlyThePagesItsLineTouches) {
    if (!bytes_dirtied_by_this_thread()) {
        GTEST_SKIP() << "this kernel does not count a thread's written bytes";
    }
    struct Case {
        const char* where;
        std::uint64_t text_before;  // bytes of text the journal starts with
    };
    const Case cases[] = {
        {"the first block", 23},
        {"a block added when the text grew", kJournalBlockBytes - 30},
    };
    const std::string line = "2026-12-18T14:02:11.250+01:00 1003750000 ARRIVAL SPACE\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        testing::TempDir temp;
        JournalStore store(temp.path() / "talvorn");
        std::string text(c.text_before - 1, 'x');
        text += '\n';
        ASSERT_EQ(store.start(text, kWallMs), JournalStatus::Ok);
        // The first append grows the journal in the second case: that one
        // writes its new block of zeros once.
        ASSERT_EQ(store.append(line), JournalStatus::Ok);
        long worst = 0;
        for (int i = 0; i < 200; ++i) {
            const long before = *bytes_dirtied_by_this_thread();
            ASSERT_EQ(store.append(line), JournalStatus::Ok);
            worst = std::max(worst, *bytes_dirtied_by_this_thread() - before);
        }
        EXPECT_LE(worst, 2 * kPage) << "one line's append dirtied " << worst << " bytes";
    }
}

}  // namespace
}  // namespace talvorn::platform
