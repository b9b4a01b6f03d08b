// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/entries.hpp"

#include <gtest/gtest.h>

namespace talvorn::results {
namespace {

// Feeds parse_entries short CSV texts and checks the variant it returns. Good texts go through
// parsed, which turns an unexpected error into a recorded failure and hands back an empty Entries,
// so the caller still reaches its own checks. Bad texts go to parse_entries directly, because
// there the error is the result under test.
Entries parsed(const std::string& text) {
    auto result = parse_entries(text, "entries.csv");
    if (auto* error = std::get_if<InputError>(&result)) {
        ADD_FAILURE() << error->describe();
        return {};
    }
    return std::get<Entries>(result);
}

TEST(Entries, FindsColumnsByNameInAnyOrderAndCase) {
    const Entries entries = parsed(
        "Chip, CATEGORY ,Name,bib,Club\n"
        "x1,Senior Women,Ann Reid,12,Fife AC\n"
        "x2,Masters Men,Bo Ross,0007,\n"
        "x3,Senior Women,Cy Lee,9998,Anster Haddies\n");
    ASSERT_EQ(entries.runners.size(), 3u);
    EXPECT_TRUE(entries.has_category);
    EXPECT_TRUE(entries.has_club);
    const Entry* ann = entries.find(12);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->name, "Ann Reid");
    EXPECT_EQ(ann->club, "Fife AC");
    EXPECT_EQ(ann->category, "Senior Women");
    ASSERT_NE(entries.find(7), nullptr);
    EXPECT_EQ(entries.find(7)->club, "");  // unattached
    EXPECT_NE(entries.find(9998), nullptr);
    EXPECT_EQ(entries.find(13), nullptr);
    EXPECT_EQ(entries.find(9999), nullptr);
    // Three rows give two categories: each name is kept once, in the order it first appears.
    EXPECT_EQ(entries.categories, (std::vector<std::string>{"Senior Women", "Masters Men"}));
}

TEST(Entries, WithoutACategoryColumnAllRunnersFormOneEmptyCategory) {
    const Entries entries = parsed("bib,name\n1,Ann\n2,Bo\n");
    EXPECT_FALSE(entries.has_category);
    EXPECT_FALSE(entries.has_club);
    EXPECT_EQ(entries.categories, std::vector<std::string>{""});
    EXPECT_EQ(entries.find(2)->category_index, 0);
}

TEST(Entries, AHeaderOnlyFileHasNoRunners) {
    // The byte order mark must be skipped, or the first column would not match bib. It has a
    // literal of its own because a hex escape takes in every hex digit that follows, and the b of
    // bib is one.
    const Entries entries = parsed(
        "\xEF\xBB\xBF"
        "bib,name,club\r\n");
    EXPECT_TRUE(entries.runners.empty());
}

// A line of 0 goes with an error that belongs to no line. An empty message_part matches whatever
// the message says.
struct BadCase {
    const char* name;
    std::string text;
    int line;
    const char* message_part;
};

TEST(Entries, BadInputNamesTheLine) {
    const BadCase cases[] = {
        {"no bib column", "race,name\n1,Ann\n", 1, "bib column"},
        {"no name column", "bib,title\n1,Ann\n", 1, "name column"},
        {"a first name without a last name", "bib,first name\n1,Ann\n", 1, "name column"},
        {"empty file", "", 0, "header"},
        {"bib not a number", "bib,name\n1,Ann\n1a,Bo\n", 3, "\"1a\""},
        {"bib 0", "bib,name\n0,Ann\n", 2, "from 1 to 9998"},
        {"bib 9999 is the unknown runner", "bib,name\n9999,Ann\n", 2, "from 1 to 9998"},
        {"bib too long", "bib,name\n10000,Ann\n", 2, "from 1 to 9998"},
        {"negative bib", "bib,name\n-3,Ann\n", 2, "\"-3\""},
        {"empty bib", "bib,name\n,Ann\n", 2, "\"\""},
        {"bib entered twice", "bib,name\n5,Ann\n6,Bo\n005,Cy\n", 4, "first on line 2"},
        {"line counted past a quoted line end", "bib,name\n1,\"A\nB\"\nx,Cy\n", 4, "\"x\""},
        {"quoting fault", "bib,name\n1,\"Ann\"x\n", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = parse_entries(c.text, "entries.csv");
        ASSERT_TRUE(std::holds_alternative<InputError>(result));
        const auto& error = std::get<InputError>(result);
        EXPECT_EQ(error.file, "entries.csv");
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.message.find(c.message_part), std::string::npos) << error.message;
    }
}

}  // namespace
}  // namespace talvorn::results
