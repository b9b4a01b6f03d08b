// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/csv_reader.hpp"

#include <gtest/gtest.h>

namespace talvorn::results {
namespace {

using Fields = std::vector<std::string>;

// A text for read_csv, the records it must split into and the line each one starts on. The test
// walks records and lines with one index, so a row needs as many lines as records.
struct Case {
    const char* name;
    std::string text;
    std::vector<Fields> records;
    std::vector<int> lines;  // where each record starts
};

TEST(CsvReader, SplitsRecordsAsRfc4180Says) {
    const Case cases[] = {
        {"plain, LF", "bib,name\n1,Ann\n", {{"bib", "name"}, {"1", "Ann"}}, {1, 2}},
        {"CR LF", "bib,name\r\n1,Ann\r\n", {{"bib", "name"}, {"1", "Ann"}}, {1, 2}},
        {"no line end at the end", "bib,name\r\n1,Ann", {{"bib", "name"}, {"1", "Ann"}}, {1, 2}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "bib,name\n1,Ann\n",
         {{"bib", "name"}, {"1", "Ann"}},
         {1, 2}},
        {"quoted comma", "1,\"Lee, Jr.\"\n", {{"1", "Lee, Jr."}}, {1}},
        {"doubled quotes", "1,\"Anna \"\"Nan\"\" Lee\"\n", {{"1", "Anna \"Nan\" Lee"}}, {1}},
        {"line end inside quotes",
         "1,\"two\r\nlines\"\r\n2,Bo\r\n",
         {{"1", "two\r\nlines"}, {"2", "Bo"}},
         {1, 3}},
        {"empty fields", "1,,\n,,x\n", {{"1", "", ""}, {"", "", "x"}}, {1, 2}},
        {"blank lines hold no record", "a\n\n\r\nb\n", {{"a"}, {"b"}}, {1, 4}},
        {"UTF-8 kept as it is", "1,Zo\xC3\xAB\n", {{"1", "Zo\xC3\xAB"}}, {1}},
        {"blanks around unquoted fields", " 1 , Ann \n", {{"1", "Ann"}}, {1}},
        {"blanks inside quotes kept", "\" 1 \"\n", {{" 1 "}}, {1}},
        {"nothing at all", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = read_csv(c.text);
        ASSERT_TRUE(std::holds_alternative<std::vector<CsvRecord>>(parsed))
            << std::get<CsvError>(parsed).message;
        const auto& records = std::get<std::vector<CsvRecord>>(parsed);
        // Stops here on a different count, since the loop below indexes the row's lists by the
        // parsed size.
        ASSERT_EQ(records.size(), c.records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].fields, c.records[i]) << "record " << i;
            EXPECT_EQ(records[i].line, c.lines[i]) << "record " << i;
        }
    }
}

struct BadCase {
    const char* name;
    std::string text;
    int line;
};

TEST(CsvReader, NamesTheLineOfAQuotingFault) {
    const BadCase cases[] = {
        {"text after a closing quote", "a,b\n1,\"x\"y\n", 2},
        {"a quote inside an unquoted field", "a,b\nc,d\n1,x\"y\n", 3},
        {"a quoted field never closed", "a,b\n1,\"open\n2,x\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = read_csv(c.text);
        ASSERT_TRUE(std::holds_alternative<CsvError>(parsed));
        EXPECT_EQ(std::get<CsvError>(parsed).line, c.line);
        // The wording is left free; the message just must not be empty.
        EXPECT_FALSE(std::get<CsvError>(parsed).message.empty());
    }
}

}  // namespace
}  // namespace talvorn::results
