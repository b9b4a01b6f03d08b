// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/cp437.hpp"
#include "support/case_names.hpp"

namespace talvorn::platform {
namespace {

// Checks the conversion of code page 437 bytes to Unicode, first byte by byte from a table, then
// for a string turned into UTF-8, and last the range that counts as line drawing. Each table row
// becomes a test of its own.
struct Cp437Case {
    std::uint8_t code;
    char32_t unicode;
};

// GoogleTest finds this by argument lookup. Without the cast the code would be printed as a
// character, not a number.
void PrintTo(const Cp437Case& c, std::ostream* out) {
    *out << static_cast<int>(c.code);
}

class Cp437ToUnicode : public ::testing::TestWithParam<Cp437Case> {};

TEST_P(Cp437ToUnicode, MapsTheByte) {
    EXPECT_EQ(cp437_to_unicode(GetParam().code), GetParam().unicode);
}

// Bytes 0 and 127 become a blank and U+2302 instead of control characters.
INSTANTIATE_TEST_SUITE_P(Table, Cp437ToUnicode,
                         ::testing::Values(Cp437Case{0, U' '}, Cp437Case{1, U'\u263A'},
                                           Cp437Case{' ', U' '}, Cp437Case{'A', U'A'},
                                           Cp437Case{'~', U'~'}, Cp437Case{127, U'\u2302'},
                                           Cp437Case{130, U'\u00E9'}, Cp437Case{176, U'\u2591'},
                                           Cp437Case{179, U'\u2502'}, Cp437Case{196, U'\u2500'},
                                           Cp437Case{201, U'\u2554'}, Cp437Case{205, U'\u2550'},
                                           Cp437Case{218, U'\u250C'}, Cp437Case{219, U'\u2588'},
                                           Cp437Case{223, U'\u2580'}, Cp437Case{224, U'\u03B1'},
                                           Cp437Case{254, U'\u25A0'}, Cp437Case{255, U'\u00A0'}),
                         ::talvorn::testing::CaseName{});

TEST(Cp437ToUtf8, EncodesEachByte) {
    // Bytes above 127 grow to two or three bytes each; 'A' stays one.
    EXPECT_EQ(cp437_to_utf8("A\xDA\xC4\xBF\x82"), "A\u250C\u2500\u2510\u00E9");
}

TEST(Cp437LineDraw, CoversExactly179To223) {
    EXPECT_FALSE(is_cp437_line_draw(178));
    EXPECT_TRUE(is_cp437_line_draw(179));
    EXPECT_TRUE(is_cp437_line_draw(223));
    EXPECT_FALSE(is_cp437_line_draw(224));
}

}  // namespace
}  // namespace talvorn::platform
