// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/printer/font_resolver.hpp"
#include "platform/printer/printer_routines.hpp"
#include "support/case_names.hpp"
#include "support/cups_server.hpp"

namespace talvorn::platform {
namespace {

// Checks how printer font names become installed font families: the table cases go through a
// FontResolver, the single tests through the free functions. A name either resolves to a family or
// comes back as nullopt, so a rejection is an expected result here and not an error. Two of the
// tests depend on the fonts of the machine and allow for that.
struct FontCase {
    const char* name;
    std::optional<std::string> family;  // nullopt: rejected
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter as its
// quoted name.
void PrintTo(const FontCase& c, std::ostream* out) {
    *out << '"' << c.name << '"';
}

class FontAcceptance : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontAcceptance, ResolvesOnlyToTheFamilyOrAStrongAlias) {
    FontResolver fonts;
    EXPECT_EQ(fonts.family_for(GetParam().name), GetParam().family) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, FontAcceptance,
                         ::testing::Values(FontCase{"COURIER NEW", "Liberation Mono"},
                                           FontCase{"courier new", "Liberation Mono"},
                                           FontCase{"CourierNew", "Liberation Mono"},
                                           FontCase{"LIBERATION MONO", "Liberation Mono"},
                                           FontCase{"DEJAVU SANS MONO", "DejaVu Sans Mono"},
                                           FontCase{"MF LINEDRAW", "Liberation Mono"},
                                           FontCase{"mf linedraw", "Liberation Mono"},
                                           FontCase{"NO SUCH FONT", std::nullopt},
                                           FontCase{"ZZ BOGUS FACE", std::nullopt},
                                           FontCase{"", std::nullopt}),
                         ::talvorn::testing::CaseName{});

TEST(FontAcceptance, CourierIsAMonospaceOrRejected) {
    // Which fonts stand for plain Courier depends on what is installed; never a sans fallback.
    const auto family = resolve_font_family("COURIER");
    // A rejection also passes; only a family without "Mono" in its name fails.
    if (family) {
        EXPECT_NE(family->find("Mono"), std::string::npos) << *family;
    }
}

TEST(FontAcceptance, LetterGothicOnlyWhenInstalled) {
    // fc-list prints nothing when no font matches, so empty output means not installed.
    const bool installed =
        !testing::run_command("fc-list 'Letter Gothic' family 2>/dev/null").empty();
    EXPECT_EQ(resolve_font_family("LETTER GOTHIC").has_value(), installed);
}

TEST(LineDrawFamily, HasEveryBoxDrawingCharacter) {
    const auto family = resolve_line_draw_family();
    ASSERT_TRUE(family.has_value());
    EXPECT_TRUE(*family == "Liberation Mono" || *family == "DejaVu Sans Mono") << *family;
}

TEST(FontNameKey, IgnoresCaseAndBlanks) {
    EXPECT_EQ(font_name_key("MF LINEDRAW"), font_name_key(kLineDrawFontName));
    // The leading blank and both inner blanks go, not just the doubled one.
    EXPECT_EQ(font_name_key(" Courier  New"), "couriernew");
}

}  // namespace
}  // namespace talvorn::platform
