// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/control_record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace talvorn::timer {
namespace {

// Checks the fixed 64-byte layout of the control record: a key of 2, then twice a name of 25 with
// a code of 2, and 8 unused bytes. Records are formatted, or parsed and formatted again, and
// compared byte by byte.
std::string text_of(const platform::KeyedFile::Record& record) {
    return std::string(record.data(), record.size());
}

TEST(ControlRecord, NewRecordLayout) {
    const std::string bytes = text_of(format_control_record(new_results_record()));
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 2), "I1");
    EXPECT_EQ(bytes.substr(2, 25), std::string(25, ' '));
    EXPECT_EQ(bytes.substr(27, 2), "10");
    EXPECT_EQ(bytes.substr(29, 25), std::string(25, ' '));
    EXPECT_EQ(bytes.substr(54, 2), "01");
    EXPECT_EQ(bytes.substr(56, 8), std::string(8, ' '));
}

TEST(ControlRecord, FieldsAtTheirOffsetsCutOrPadded) {
    ControlRecord record;
    record.key = "I1";
    // This name has 11 characters and gets 14 spaces; the longer one below is cut after its 25th
    // character.
    record.times_name = "TALVORN.TXT";
    record.times_code = "10";
    record.bibs_name = "A NAME LONGER THAN TWENTY-FIVE CHARACTERS";
    record.bibs_code = "01";
    record.unused = "12345678";
    const std::string bytes = text_of(format_control_record(record));
    EXPECT_EQ(bytes, "I1" + std::string("TALVORN.TXT") + std::string(14, ' ') + "10" +
                         "A NAME LONGER THAN TWENTY" + "01" + "12345678");
}

TEST(ControlRecord, ParseThenFormatGivesTheSameBytes) {
    std::string text = "I1";
    // The 62 filler characters run from '!' to '^' without a repeat or a space, so a field read
    // one byte off cannot match by chance.
    for (int i = 0; i < 62; ++i) {
        text += static_cast<char>('!' + i);
    }
    platform::KeyedFile::Record bytes;
    std::copy(text.begin(), text.end(), bytes.begin());
    const ControlRecord record = parse_control_record(bytes);
    EXPECT_EQ(record.key, "I1");
    EXPECT_EQ(record.times_code, text.substr(27, 2));
    EXPECT_EQ(record.bibs_code, text.substr(54, 2));
    EXPECT_EQ(record.unused, text.substr(56, 8));
    EXPECT_EQ(text_of(format_control_record(record)), text);
}

}  // namespace
}  // namespace talvorn::timer
