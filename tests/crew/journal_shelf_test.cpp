// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/journal_shelf.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::crew {
namespace {

namespace fs = std::filesystem;

TEST(WholeLines, KeepOnlyLinesThatAreWrittenToTheirEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},           {"a\n", {"a"}},           {"a\nb\n", {"a", "b"}},
        {"a\nhalf", {"a"}}, {"a\r\nb\n", {"a", "b"}}, {"\n\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(whole_lines(c.text), c.lines);
    }
}

TEST(JournalShelf, ReadsTheArchiveInOrderThenTheUnfinishedJournalUpToItsZeros) {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "archive");
    testing::write_bytes(dir.path() / "archive" / "race-000010-20261017-100000.journal", "ten\n");
    testing::write_bytes(dir.path() / "archive" / "race-000009-20261017-090000.journal",
                         "nine\nnine 2\n");
    testing::write_bytes(dir.path() / "archive" / "notes.txt", "not a journal\n");
    std::string current = "cur 1\ncur 2\npart";
    current.append(200000, '\0');
    testing::write_bytes(dir.path() / "race-current.journal", current);

    JournalShelf shelf(dir.path());
    EXPECT_EQ(shelf.highest_archive(), 10);
    const std::vector<ShelfJournal> all = shelf.journals(0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].number, 9);
    EXPECT_EQ(all[0].lines, (std::vector<std::string>{"nine", "nine 2"}));
    EXPECT_EQ(all[1].number, 10);
    EXPECT_FALSE(all[1].unfinished);
    EXPECT_EQ(all[2].number, 11);
    EXPECT_TRUE(all[2].unfinished);
    EXPECT_EQ(all[2].lines, (std::vector<std::string>{"cur 1", "cur 2"}));

    const std::vector<ShelfJournal> recent = shelf.journals(10);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].number, 10);
}

TEST(JournalShelf, AnEmptyStateDirectoryHoldsNoJournal) {
    testing::TempDir dir;
    JournalShelf shelf(dir.path());
    EXPECT_TRUE(shelf.journals(0).empty());
    EXPECT_EQ(shelf.highest_archive(), 0);
}

}  // namespace
}  // namespace talvorn::crew
