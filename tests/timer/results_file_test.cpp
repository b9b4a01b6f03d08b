// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/results_file.hpp"

#include <gtest/gtest.h>

namespace talvorn::timer {
namespace {

// Sets only the three fields a results line prints; the rest of the slot keeps its defaults. The
// seconds are given in tenths, so 45 stands for 4.5 seconds.
FinishSlot slot_of(std::uint16_t bib, std::uint8_t minutes, std::uint16_t seconds_tenths) {
    FinishSlot slot;
    slot.bib = bib;
    slot.minutes = minutes;
    slot.seconds_tenths = seconds_tenths;
    return slot;
}

TEST(ResultsLine, Layout) {
    struct Case {
        FinishSlot slot;
        std::string_view line;
    };
    // A line is 16 characters: four bib digits, five blanks, two minute digits, a blank and the
    // seconds with one decimal. A seconds value of 100 therefore prints as 10.0, and 599 as 59.9,
    // the last value before a full minute.
    const Case cases[] = {
        {slot_of(27, 12, 45), "0027     12 04.5"},
        {slot_of(0, 12, 45), "0000     12 04.5"},
        {slot_of(kUnknownRunnerBib, 0, 1), "9999     00 00.1"},
        {slot_of(42, 0, 0), "0042     00 00.0"},
        {slot_of(999, 99, 599), "0999     99 59.9"},
        {slot_of(1, 5, 100), "0001     05 10.0"},
    };
    for (const auto& c : cases) {
        const std::string line = results_line(c.slot);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.size(), kResultsLineLength);
    }
}

TEST(ResultsLines, ThreeTimesAndTwoBibs) {
    FinishTable table;
    table.slot(1) = slot_of(27, 12, 45);
    table.slot(2) = slot_of(31, 12, 50);
    table.slot(3) = slot_of(0, 13, 2);
    const std::vector<std::string> expected = {"0027     12 04.5", "0031     12 05.0",
                                               "0000     13 00.2"};
    EXPECT_EQ(results_lines(table), expected);
}

// A bib alone is enough for a line; the absent time prints as zeros.
TEST(ResultsLines, TwoBibsAndNoTimes) {
    FinishTable table;
    table.slot(1).bib = 5;
    table.slot(2).bib = kUnknownRunnerBib;
    const std::vector<std::string> expected = {"0005     00 00.0", "9999     00 00.0"};
    EXPECT_EQ(results_lines(table), expected);
}

TEST(ResultsLines, EmptyTableGivesNoLines) {
    EXPECT_TRUE(results_lines(FinishTable{}).empty());
}

TEST(ResultsLines, AllSlotsFilled) {
    FinishTable table;
    for (int n = 1; n <= kSlotCount; ++n) {
        // Tenths wrap at 600 to stay below a minute: slot 999 gets 99 minutes and 399 tenths,
        // which prints as 99 39.9.
        table.slot(n) = slot_of(static_cast<std::uint16_t>(n), static_cast<std::uint8_t>(n / 10),
                                static_cast<std::uint16_t>(n % 600));
    }
    const auto lines = results_lines(table);
    ASSERT_EQ(lines.size(), 999u);
    EXPECT_EQ(lines.front(), "0001     00 00.1");
    EXPECT_EQ(lines.back(), "0999     99 39.9");
}

// Only blanks at the end go; the one inside MY RACE.TXT stays, and a name of nothing but blanks
// becomes empty.
TEST(TypedFileName, PaddingBlanksGo) {
    EXPECT_EQ(typed_file_name("TALVORN.TXT    "), "TALVORN.TXT");
    EXPECT_EQ(typed_file_name("MY RACE.TXT    "), "MY RACE.TXT");
    EXPECT_EQ(typed_file_name("               "), "");
}

TEST(DisketteName, PrefixAndUpToTwelveCharactersBeforeTheFirstBlank) {
    struct Case {
        std::string_view file_save_name;
        std::string_view diskette;
    };
    // The name ends at the first blank or after twelve characters, whichever comes first:
    // RESULTS2025.TXT has no blank and loses its last three letters. A slash passes through here;
    // diskette_path turns such a name down.
    const Case cases[] = {
        {"RESULTS2025.TXT", "A:\\RESULTS2025."},
        {"TALVORN.TXT    ", "A:\\TALVORN.TXT"},
        {"MY RESULTS.TXT ", "A:\\MY"},
        {"ABCDEFGHIJKL   ", "A:\\ABCDEFGHIJKL"},
        {"               ", "A:\\"},
        {"../ESCAPE.TXT  ", "A:\\../ESCAPE.TX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diskette_name(c.file_save_name), c.diskette) << c.file_save_name;
    }
}

TEST(DiskettePath, StaysInTheDrivesRoot) {
    const std::filesystem::path root = "/media/ann/STICK";
    struct Case {
        std::string_view name;
        std::optional<std::filesystem::path> path;
    };
    // The part after the drive prefix must be a single plain name. A slash, an empty rest, a lone
    // dot and two dots give no path, but three dots are an ordinary name, and so is SUB\X.TXT,
    // where the backslash does not separate directories.
    const Case cases[] = {
        {"A:\\RESULTS2025.", root / "RESULTS2025."},
        {"A:\\...", root / "..."},
        {"A:\\SUB\\X.TXT", root / "SUB\\X.TXT"},
        {"A:\\../ESCAPE.T", std::nullopt},
        {"A:\\..", std::nullopt},
        {"A:\\.", std::nullopt},
        {"A:\\", std::nullopt},
        {"A:\\a/b", std::nullopt},
        {"A:\\/etc/passwd", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diskette_path(c.name, root), c.path) << c.name;
    }
}

}  // namespace
}  // namespace talvorn::timer
