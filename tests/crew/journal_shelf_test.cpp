// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/journal_shelf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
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
    EXPECT_EQ(shelf.lines(all[0]), (std::vector<std::string>{"nine", "nine 2"}));
    EXPECT_EQ(all[0].line_count, 2u);
    EXPECT_EQ(shelf.line(all[0], 2), "nine 2");
    EXPECT_EQ(all[1].number, 10);
    EXPECT_FALSE(all[1].unfinished);
    EXPECT_EQ(all[2].number, 11);
    EXPECT_TRUE(all[2].unfinished);
    EXPECT_EQ(shelf.lines(all[2]), (std::vector<std::string>{"cur 1", "cur 2"}));
    EXPECT_EQ(all[2].line_count, 2u);

    const std::vector<ShelfJournal> recent = shelf.journals(10);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].number, 10);
}

TEST(JournalShelf, KeepsOnlyEachArchivesFirstLinesBetweenRounds) {
    // A long archive: forty races of two thousand lines each. What the shelf
    // holds after listing it must not grow with the lines.
    testing::TempDir dir;
    fs::create_directories(dir.path() / "archive");
    constexpr int kRaces = 40;
    constexpr int kLines = 2000;
    for (int race = 1; race <= kRaces; ++race) {
        std::string text;
        for (int line = 1; line <= kLines; ++line) {
            text += "race " + std::to_string(race) + " line " + std::to_string(line) + "\n";
        }
        char name[64];
        std::snprintf(name, sizeof name, "race-%06d-20261017-100000.journal", race);
        testing::write_bytes(dir.path() / "archive" / name, text);
    }
    JournalShelf shelf(dir.path());
    for (int round = 0; round < 2; ++round) {
        const std::vector<ShelfJournal> all = shelf.journals(0);
        ASSERT_EQ(all.size(), static_cast<std::size_t>(kRaces));
        for (const ShelfJournal& journal : all) {
            EXPECT_EQ(journal.line_count, static_cast<std::uint64_t>(kLines));
            EXPECT_LE(journal.first_lines.size(), kRaceSignatureLines);
        }
        EXPECT_EQ(shelf.line(all[7], 1234), "race 8 line 1234");
    }
    // An archive never changes: its last line is known without reading it again.
    const std::vector<ShelfJournal> all = shelf.journals(0);
    testing::write_bytes(all[3].path, "rewritten\n");
    EXPECT_EQ(shelf.line(all[3], kLines), "race 4 line 2000");
    EXPECT_LE(shelf.lines_held(), kRaces * kRaceSignatureLines);
}

TEST(JournalShelf, AnEmptyStateDirectoryHoldsNoJournal) {
    testing::TempDir dir;
    JournalShelf shelf(dir.path());
    EXPECT_TRUE(shelf.journals(0).empty());
    EXPECT_EQ(shelf.highest_archive(), 0);
}

}  // namespace
}  // namespace talvorn::crew
