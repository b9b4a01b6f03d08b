// SPDX-License-Identifier: GPL-3.0-or-later
// Entry lists as organisers' spreadsheets export them: other encodings,
// separators and header spellings, empty rows, clubs written several ways.
#include <gtest/gtest.h>

#include "results/entries.hpp"
#include "results/text_encoding.hpp"

namespace talvorn::results {
namespace {

Entries parsed(const std::string& text) {
    auto result = parse_entries(text, "entries.csv");
    if (auto* error = std::get_if<InputError>(&result)) {
        ADD_FAILURE() << error->describe();
        return {};
    }
    return std::get<Entries>(result);
}

bool has_note(const Entries& entries, const std::string& part) {
    for (const auto& note : entries.notes) {
        if (note.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(EntryList, TextEncodings) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string runner;  // bib 1's name as read
        bool converted;
    };
    const Case cases[] = {
        {"UTF-8", "bib,name\n1,Ren\xC3\xA9 M\xC3\xB8ller\n", "Ren\xC3\xA9 M\xC3\xB8ller", false},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "bib,name\n1,Ren\xC3\xA9\n",
         "Ren\xC3\xA9", false},
        {"Windows-1252", "bib,name\n1,Ren\xE9 M\xF8ller\n", "Ren\xC3\xA9 M\xC3\xB8ller", true},
        {"Windows-1252 quotes and euro",
         "bib,name\n1,\x93"
         "Al\x94 \x80\n",
         "\xE2\x80\x9C"
         "Al\xE2\x80\x9D \xE2\x82\xAC",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Entries entries = parsed(c.bytes);
        ASSERT_NE(entries.find(1), nullptr);
        EXPECT_EQ(entries.find(1)->name, c.runner);
        EXPECT_EQ(has_note(entries, "read as Windows-1252"), c.converted);
    }
    // Bytes that fit neither: refused, naming the line.
    auto refused = parse_entries("bib,name\n1,Ann\n2,B\x81o\n", "entries.csv");
    ASSERT_TRUE(std::holds_alternative<InputError>(refused));
    EXPECT_EQ(std::get<InputError>(refused).line, 3);
    EXPECT_NE(std::get<InputError>(refused).message.find("0x81"), std::string::npos);
}

TEST(EntryList, Utf8Validity) {
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x8F\x83", true},
        {"\xE9", false},              // a Windows-1252 letter alone
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xE2\x82", false},          // cut short
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(is_utf8(text), valid) << text;
    }
}

TEST(EntryList, TheHeaderLineSetsTheSeparator) {
    const std::string cases[] = {
        "bib,name,club\n1,\"Reid, Ann\",Fife AC\n",
        "bib;name;club\n1;Reid, Ann;Fife AC\n",
        "bib\tname\tclub\n1\tReid, Ann\tFife AC\n",
        "\n\"bib\";\"name\";\"club\"\n1;\"Reid, Ann\";Fife AC\n",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        const Entries entries = parsed(text);
        ASSERT_NE(entries.find(1), nullptr);
        EXPECT_EQ(entries.find(1)->name, "Reid, Ann");
        EXPECT_EQ(entries.find(1)->club, "Fife AC");
    }
    // A line that still cannot be read is told in plain words, with its line.
    auto bad = parse_entries("bib;name\n1;Ann\n2;\"Bo\"x\n", "entries.csv");
    ASSERT_TRUE(std::holds_alternative<InputError>(bad));
    const auto& error = std::get<InputError>(bad);
    EXPECT_EQ(error.line, 3);
    EXPECT_NE(error.message.find("quote"), std::string::npos) << error.message;
    EXPECT_EQ(error.message.find("strict"), std::string::npos) << error.message;
}

TEST(EntryList, HeaderSpellingsOrganisersUse) {
    struct Case {
        std::string header;
        std::string row;
        std::string name, club, category;
        bool told;  // the columns taken are said
    };
    const Case cases[] = {
        {"bib,name,club,category", "1,Ann Reid,Fife AC,SW", "Ann Reid", "Fife AC", "SW", false},
        {"Bib No,Name,Team,Class", "1,Ann Reid,Fife AC,SW", "Ann Reid", "Fife AC", "SW", true},
        {"Bib #,First Name,Last Name,School,Age Group", "1,Ann,Reid,Fife AC,SW", "Ann Reid",
         "Fife AC", "SW", true},
        {"Number,First Name,Surname,Division", "1,Ann,Reid,SW", "Ann Reid", "", "SW", true},
        {"  RACE   NUMBER ,NAME", "1,Ann Reid", "Ann Reid", "", "", true},
        {"No.,Name,Club", "1,Ann Reid,Fife AC", "Ann Reid", "Fife AC", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const Entries entries = parsed(c.header + "\n" + c.row + "\n");
        ASSERT_NE(entries.find(1), nullptr);
        EXPECT_EQ(entries.find(1)->name, c.name);
        EXPECT_EQ(entries.find(1)->club, c.club);
        EXPECT_EQ(entries.find(1)->category, c.category);
        EXPECT_EQ(has_note(entries, "columns: "), c.told);
    }
    const Entries told = parsed("Bib #,First Name,Surname,Team\n1,Ann,Reid,A\n");
    EXPECT_TRUE(has_note(told, "bib from \"Bib #\""));
    EXPECT_TRUE(has_note(told, "club from \"Team\""));
    EXPECT_TRUE(has_note(told, "name from \"First Name\" + \"Surname\""));
}

TEST(EntryList, RowsWithNothingInThemAreSkipped) {
    const Entries entries =
        parsed("bib,name,club\r\n1,Ann,A\r\n,,\r\n2,Bo,B\r\n,,\r\n , ,\r\n,\r\n");
    EXPECT_EQ(entries.runners.size(), 2u);
    const Entries tail = parsed("bib,name,club\r\n1,Ann,A\r\n,,\r\n,,\r\n");
    EXPECT_EQ(tail.runners.size(), 1u);
}

TEST(EntryList, ClubsWrittenSeveralWaysAreOneClub) {
    const Entries entries = parsed(
        "bib,name,club\n1,Ann,Kent AC\n2,Bo,kent ac \n3,Cy,Kent  AC\n4,Di,Kent AC\n"
        "5,Ed,Fife AC\n6,Fi,Unattached\n7,Gu,U/A\n8,Hu,none\n9,Ia,-\n10,Jo,UNATT\n");
    for (int bib : {1, 2, 3, 4}) {
        EXPECT_EQ(entries.find(bib)->club, "Kent AC") << bib;
    }
    EXPECT_EQ(entries.find(5)->club, "Fife AC");
    for (int bib : {6, 7, 8, 9, 10}) {
        EXPECT_EQ(entries.find(bib)->club, "") << bib;
    }
    ASSERT_EQ(entries.notes.size(), 1u);
    EXPECT_EQ(entries.notes[0],
              "club \"Kent AC\" is also written \"kent ac\": counted as one club");
}

TEST(EntryList, AListOfMoreThanAHundredThousandRowsIsRefused) {
    std::string text = "bib,name\n";
    for (std::size_t row = 0; row <= kMostEntries; ++row) {
        text += "1,x\n";  // never read as far as its duplicates
    }
    auto result = parse_entries(text, "entries.csv");
    ASSERT_TRUE(std::holds_alternative<InputError>(result));
    EXPECT_NE(std::get<InputError>(result).message.find("more than 100000 rows"), std::string::npos)
        << std::get<InputError>(result).message;
}

}  // namespace
}  // namespace talvorn::results
