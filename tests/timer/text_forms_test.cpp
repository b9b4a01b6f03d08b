// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/text_forms.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace talvorn::timer {
namespace {

// One row of the table: `format` applied to `value` must give `expected` exactly, padding
// included; `form` only labels a failure.
struct FormCase {
    const char* form;
    std::function<std::string(int)> format;
    int value;
    const char* expected;
};

TEST(TextForms, FixedWidthForms) {
    // The seconds rows pass tenths of a second, so 73 reads 07.3 and 599, the last before a full
    // minute, reads 59.9.
    const std::vector<FormCase> cases = {
        {"bib", bib_form, 27, "  27"},
        {"bib", bib_form, 9999, "9999"},
        {"bib", bib_form, 1000, "1000"},
        {"bib", bib_form, 100, " 100"},
        {"bib", bib_form, 0, "   0"},
        {"bib", bib_form, 7, "   7"},
        {"bib digits", bib_digits, 27, "0027"},
        {"bib digits", bib_digits, 0, "0000"},
        {"bib digits", bib_digits, 9999, "9999"},
        {"place", place_form, 7, "  7"},
        {"place", place_form, 10, " 10"},
        {"place", place_form, 999, "999"},
        {"minutes", minutes_form, 7, "07"},
        {"minutes", minutes_form, 0, "00"},
        {"minutes", minutes_form, 63, "63"},
        {"minutes blank", minutes_blank_form, 5, " 5"},
        {"minutes blank", minutes_blank_form, 0, " 0"},
        {"minutes blank", minutes_blank_form, 12, "12"},
        {"seconds", seconds_form, 73, "07.3"},
        {"seconds", seconds_form, 0, "00.0"},
        {"seconds", seconds_form, 599, "59.9"},
        {"seconds", seconds_form, 345, "34.5"},
        {"seconds", seconds_form, 50, "05.0"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const FormCase& c : cases) {
        EXPECT_EQ(c.format(c.value), c.expected) << c.form << " of " << c.value;
    }
}

// A value too wide loses its leading digits, so the columns after it don't shift.
TEST(TextForms, ValuesTooWideKeepTheirWidth) {
    EXPECT_EQ(bib_form(12345), "2345");
    // The last three digits of 1000 are 000, a plain zero, which is then padded with blanks.
    EXPECT_EQ(place_form(1000), "  0");
    EXPECT_EQ(minutes_form(100), "00");
    // A negative number shows as zero, with neither sign nor digits kept.
    EXPECT_EQ(bib_form(-3), "   0");
}

}  // namespace
}  // namespace talvorn::timer
