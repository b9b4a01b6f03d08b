// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/control_file.hpp"

#include <gtest/gtest.h>

namespace talvorn::results {
namespace {

// A 64-byte record: key, times name, "10", bibs name, "01", 8 blanks.
std::string record(const std::string& key, const std::string& times, const std::string& bibs) {
    // resize cuts as well as fills, so a name that is too long cannot push the later fields out of
    // place.
    auto pad = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    // The widths add up to 2 + 25 + 2 + 25 + 2 + 8 = 64, which puts the times name at offset 2 and
    // the bibs name at offset 29.
    return pad(key, 2) + pad(times, 25) + "10" + pad(bibs, 25) + "01" + std::string(8, ' ');
}

struct Case {
    const char* name;
    std::string bytes;
    bool drive_present;
    std::string expected;  // the path, or a piece of the error message
    bool is_error;
};

TEST(ControlFile, FindsTheBibsFileOfTheI1Record) {
    // The torn row is one whole record and 12 more bytes: its I1 key is there, but a piece shorter
    // than 64 bytes does not count as a record. For drive A: the name is joined to the drive's
    // directory with its last dot kept, and a name with a way out of that directory, or no name
    // after the backslash, is an error.
    const Case cases[] = {
        {"current directory", record("I1", "RACE.TXT", "RACE.TXT"), false, "RACE.TXT", false},
        {"the bibs half is the one read", record("I1", "TIMES.TXT", "BIBS.TXT"), false, "BIBS.TXT",
         false},
        {"after other records", record("X9", "a", "b") + record("I1", "", "LATE.TXT"), false,
         "LATE.TXT", false},
        {"a diskette name is looked up on drive A:", record("I1", "", "A:\\RESULTS2025."), true,
         "/media/stick/RESULTS2025.", false},
        {"a torn last record is not read", record("X9", "a", "b") + "I1  RACE.TXT", false,
         "no \"I1\" record", true},
        {"no I1 record", record("X9", "a", "b"), false, "no \"I1\" record", true},
        {"empty file", "", false, "no \"I1\" record", true},
        {"no bibs name", record("I1", "RACE.TXT", ""), false, "names no bibs file", true},
        {"no drive A:", record("I1", "", "A:\\RACE.TXT"), false, "no drive A:", true},
        {"a diskette name that leaves the drive's root", record("I1", "", "A:\\../etc/x"), true,
         "no file in the root of drive A:", true},
        {"a diskette name of nothing", record("I1", "", "A:\\"), true,
         "no file in the root of drive A:", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool present = c.drive_present;
        // The drive is passed as a function that the reader can call, and a default DriveA stands
        // for no drive.
        auto found = bibs_file_from_control(c.bytes, "TVCTL.DAT", [present] {
            return present ? platform::DriveA{"/media/stick"} : platform::DriveA{};
        });
        if (c.is_error) {
            // ASSERT and not EXPECT, because std::get on the other alternative would throw. It
            // ends the whole test, so the rows after a failing one are not run.
            ASSERT_TRUE(std::holds_alternative<InputError>(found));
            const auto& error = std::get<InputError>(found);
            EXPECT_EQ(error.file, "TVCTL.DAT");
            EXPECT_NE(error.message.find(c.expected), std::string::npos) << error.message;
        } else {
            // The text after << is built only when the check fails, and then the variant does hold
            // the error that std::get asks for.
            ASSERT_TRUE(std::holds_alternative<std::string>(found))
                << std::get<InputError>(found).describe();
            EXPECT_EQ(std::get<std::string>(found), c.expected);
        }
    }
}

}  // namespace
}  // namespace talvorn::results
