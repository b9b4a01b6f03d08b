// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/finishes.hpp"

#include <gtest/gtest.h>

namespace talvorn::results {
namespace {

// Pins down the fixed-width results text at two levels. Single lines go to parse_finish_line,
// which gives a finish or nothing, and whole texts go to parse_results_file, which gives the
// finishes in file order or an error with a line number. For an invalid line only the rejection is
// checked, so the bib and tenths of such a case are filler.
struct LineCase {
    const char* line;
    bool valid;
    int bib;
    std::optional<int> tenths;
};

TEST(ResultsLine, ReadsTheSixteenCharacterForm) {
    // Times are whole tenths of a second: 12 04.5 is 12 * 600 + 45 = 7245. Minutes run on past 59,
    // so 63 05.0 is 37850. A time of 00 00.0 means no time and gives an empty optional, not 0.
    const LineCase cases[] = {
        {"0027     12 04.5", true, 27, 7245},
        {"0000     12 04.5", true, kNoBib, 7245},         // a time with no bib
        {"9999     00 59.9", true, kUnknownRunner, 599},  // unknown runner
        {"0042     00 00.0", true, 42, std::nullopt},     // a bib with no time
        {"0001     99 59.9", true, 1, 59999},             // the clock's last tenth
        {"0001     63 05.0", true, 1, 37850},             // over an hour
        {"0027     12 60.0", false, 0, {}},               // 60 seconds
        {"0027    12 04.5", false, 0, {}},                // 15 characters
        {"0027     12 04.5 ", false, 0, {}},              // 17 characters
        {"027      12 04.5", false, 0, {}},               // bib not 4 digits
        {"0027     12:04.5", false, 0, {}},
        {"0027     12 04,5", false, 0, {}},
        {"00a7     12 04.5", false, 0, {}},
        {"0027     1x 04.5", false, 0, {}},
        {"0027\t    12 04.5", false, 0, {}},
        {"", false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\"");
        const auto finish = parse_finish_line(c.line);
        // This must stop the test on a mismatch, since the checks below dereference finish.
        ASSERT_EQ(finish.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(finish->bib, c.bib);
            EXPECT_EQ(finish->tenths, c.tenths);
        }
    }
}

struct FileCase {
    const char* name;
    std::string text;
    std::vector<int> bibs;  // when valid
    int bad_line;           // 0 when valid
};

TEST(ResultsFile, ReadsEveryLineOrNamesTheBadOne) {
    const FileCase cases[] = {
        {"empty file: no finishes", "", {}, 0},
        {"CR LF", "0001     10 00.0\r\n0002     10 01.0\r\n", {1, 2}, 0},
        {"LF", "0001     10 00.0\n0002     10 01.0\n", {1, 2}, 0},
        {"last line without its end", "0001     10 00.0\r\n0002     10 01.0", {1, 2}, 0},
        {"a blank line inside", "0001     10 00.0\r\n\r\n0002     10 01.0\r\n", {}, 2},
        {"a heading line", "RESULTS\r\n0001     10 00.0\r\n", {}, 1},
        {"third line cut short", "0001     10 00.0\n0002     10 01.0\n0003     10\n", {}, 3},
        {"a CR alone does not end a line", "0001     10 00.0\r0002     10 01.0\r\n", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_results_file(c.text, "RACE.TXT");
        if (c.bad_line == 0) {
            ASSERT_TRUE(std::holds_alternative<std::vector<Finish>>(parsed));
            std::vector<int> bibs;
            for (const auto& finish : std::get<std::vector<Finish>>(parsed)) {
                bibs.push_back(finish.bib);
            }
            EXPECT_EQ(bibs, c.bibs);
        } else {
            ASSERT_TRUE(std::holds_alternative<InputError>(parsed));
            const auto& error = std::get<InputError>(parsed);
            EXPECT_EQ(error.file, "RACE.TXT");
            EXPECT_EQ(error.line, c.bad_line);
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix such as "RACE.TXT:3: ".
            EXPECT_EQ(error.describe().rfind("RACE.TXT:" + std::to_string(c.bad_line) + ": ", 0),
                      0u);
        }
    }
}

}  // namespace
}  // namespace talvorn::results
