#include <gtest/gtest.h>

#include <fstream>

#include "platform/printer/paper_size.hpp"
#include "support/case_names.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

struct PaperCase {
    const char* what;
    std::optional<std::string> papersize_variable;
    std::optional<std::string> papersize_file;  // contents; nullopt: no file
    std::string locale;
    PaperSize expected;
};

void PrintTo(const PaperCase& c, std::ostream* out) {
    *out << c.what;
}

class DefaultPaper : public ::testing::TestWithParam<PaperCase> {};

TEST_P(DefaultPaper, FollowsTheSystem) {
    const PaperCase& c = GetParam();
    testing::TempDir dir;
    PrinterEnvironment environment;
    environment.paper_size = c.papersize_variable;
    environment.papersize_file = dir.path() / "papersize";
    if (c.papersize_file) {
        std::ofstream(environment.papersize_file) << *c.papersize_file;
    }
    environment.paper_locale = c.locale;
    const PaperSize paper = system_default_paper(environment);
    EXPECT_NEAR(paper.width, c.expected.width, 0.01) << c.what;
    EXPECT_NEAR(paper.height, c.expected.height, 0.01) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefaultPaper,
    ::testing::Values(
        PaperCase{"PAPERSIZE wins", "Letter", "a4\n", "de_DE.UTF-8", kPaperLetter},
        PaperCase{"unknown PAPERSIZE falls to the file", "quarto", "letter\n", "", kPaperLetter},
        PaperCase{"file with a comment", std::nullopt, "# default\na4\n", "en_US.UTF-8", kPaperA4},
        PaperCase{"legal from the file", std::nullopt, "legal", "", PaperSize{612, 1008}},
        PaperCase{"US locale", std::nullopt, std::nullopt, "en_US.UTF-8", kPaperLetter},
        PaperCase{"Canadian French locale", std::nullopt, std::nullopt, "fr_CA", kPaperLetter},
        PaperCase{"German locale", std::nullopt, std::nullopt, "de_DE.UTF-8", kPaperA4},
        PaperCase{"C locale", std::nullopt, std::nullopt, "C.UTF-8", kPaperA4},
        PaperCase{"no locale at all", std::nullopt, std::nullopt, "", kPaperA4}),
    ::talvorn::testing::CaseName{});

TEST(PaperByName, IgnoresCaseAndKnowsOnlyRealPapers) {
    ASSERT_TRUE(paper_by_name("A4").has_value());
    EXPECT_NEAR(paper_by_name("A4")->height, 841.89, 0.01);
    EXPECT_FALSE(paper_by_name("a44").has_value());
    EXPECT_FALSE(paper_by_name("").has_value());
}

}  // namespace
}  // namespace talvorn::platform
