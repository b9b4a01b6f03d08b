// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>

#include "platform/printer/paper_size.hpp"
#include "support/case_names.hpp"
#include "support/paths.hpp"

namespace talvorn::platform {
namespace {

// Checks how the default paper is chosen and where its two inputs come from. The table test fills
// a PrinterEnvironment by hand and compares the size chosen, in points. The other fixture tests
// change real environment variables and read them back through the static functions of
// PrinterEnvironment. ProcessEnvironment keeps the first value it saw of each variable, so one
// test's settings don't reach the next.
struct PaperCase {
    const char* what;
    std::optional<std::string> paper_name;  // what libpaper named
    std::optional<PaperSize> locale_paper;  // what LC_PAPER gave
    PaperSize expected;
};

class DefaultPaper : public ::testing::TestWithParam<PaperCase> {};

TEST_P(DefaultPaper, FollowsTheSystem) {
    const PaperCase& c = GetParam();
    PrinterEnvironment environment;
    environment.paper_name = c.paper_name;
    environment.locale_paper = c.locale_paper;
    const PaperSize paper = system_default_paper(environment);
    EXPECT_NEAR(paper.width, c.expected.width, 0.01) << c.what;
    EXPECT_NEAR(paper.height, c.expected.height, 0.01) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefaultPaper,
    ::testing::Values(
        PaperCase{"named paper wins over the locale", "Letter", kPaperA4, kPaperLetter},
        PaperCase{"legal by name", "legal", std::nullopt, PaperSize{612, 1008}},
        PaperCase{"unknown name falls to the locale", "no such paper", kPaperLetter, kPaperLetter},
        PaperCase{"locale alone", std::nullopt, kPaperLetter, kPaperLetter},
        PaperCase{"nothing at all", std::nullopt, std::nullopt, kPaperA4}),
    ::talvorn::testing::CaseName{});

TEST(PaperByName, IgnoresCaseAndKnowsOnlyRealPapers) {
    ASSERT_TRUE(paper_by_name("A4").has_value());
    EXPECT_NEAR(paper_by_name("A4")->width, 595.28, 0.01);
    EXPECT_NEAR(paper_by_name("A4")->height, 841.89, 0.01);
    EXPECT_NEAR(paper_by_name("letter")->width, 612, 0.01);
    // A match on the first letters alone would wrongly accept this as A4.
    EXPECT_FALSE(paper_by_name("a44").has_value());
    EXPECT_FALSE(paper_by_name("").has_value());
}

// Sets environment variables for one test and puts the old values back.
class ProcessEnvironment : public ::testing::Test {
  protected:
    // The old value is saved only on the first call for a name. PAPERSIZE is set to "letter" and
    // later unset in one test; saving again would store "letter" as the value to restore.
    void set(const char* name, const std::optional<std::string>& value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            // An unset variable is stored as nullopt, which keeps it apart from one set to an
            // empty string.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // GoogleTest runs this after a failed ASSERT too, so the variables are restored even when a
    // test stops early.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // Lives until the fixture is destroyed, which is after TearDown, so variables that point into
    // it are restored first.
    testing::TempDir dir_;

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

using LibpaperSources = ProcessEnvironment;

TEST_F(LibpaperSources, PapersizeThenPaperconfAsLibpaperReadsThem) {
    const auto conf = dir_.path() / "papersize";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(conf) << "# the system's paper\nlegal\n";
    set("PAPERCONF", conf.string());
    set("PAPERSIZE", "letter");
    EXPECT_EQ(PrinterEnvironment::process_paper_name(), "letter");
    set("PAPERSIZE", std::nullopt);
    // With PAPERSIZE gone the name comes from the file, past its comment line.
    EXPECT_EQ(PrinterEnvironment::process_paper_name(), "legal");
    // No variable and no file: libpaper's built-in default is no choice of the user's.
    set("PAPERCONF", (dir_.path() / "absent").string());
    EXPECT_EQ(PrinterEnvironment::process_paper_name(), std::nullopt);
}

// A PAPERCONF that is a FIFO would block libpaper's open for ever: it counts
// as unset, so the paper is what it would be without it. No time limit
// decides that the look-up hung: a writer's non-blocking open succeeds only
// while a reader has the FIFO open, so the test sees the open itself (and the
// writer's open and close let a blocked reader go on).
TEST_F(LibpaperSources, APaperconfThatIsNoFileCountsAsUnset) {
    set("PAPERSIZE", std::nullopt);
    set("PAPERCONF", std::nullopt);
    const std::optional<std::string> unset = PrinterEnvironment::process_paper_name();
    const auto fifo = dir_.path() / "paper-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& conf : {fifo, dir_.path()}) {
        set("PAPERCONF", conf.string());
        auto named =
            std::async(std::launch::async, [] { return PrinterEnvironment::process_paper_name(); });
        bool opened = false;
        while (named.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
                opened = true;
            }
        }
        EXPECT_FALSE(opened) << "the paper was looked for in " << conf << " and it blocked";
        EXPECT_EQ(named.get(), unset) << conf;
    }
}

using LocalePaper = ProcessEnvironment;

TEST_F(LocalePaper, ComesFromLcPaper) {
    // A locale of Letter paper, compiled into the test's own folder (LOCPATH).
    const auto locales = dir_.path() / "locales";
    const std::string command =
        "localedef -i en_US -f UTF-8 '" + (locales / "en_US.UTF-8").string() + "' >/dev/null 2>&1";
    // The parent folder has to exist before localedef writes the locale into it.
    std::filesystem::create_directories(locales);
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (package locales) is needed";
    set("LOCPATH", locales.string());
    set("LC_ALL", std::nullopt);
    set("LANG", "C.UTF-8");

    set("LC_PAPER", "en_US.UTF-8");
    // LC_ALL is unset and LANG names a C locale, so Letter can only have come from LC_PAPER.
    const auto letter = PrinterEnvironment::process_locale_paper();
    ASSERT_TRUE(letter.has_value());
    EXPECT_NEAR(letter->width, kPaperLetter.width, 0.01);
    EXPECT_NEAR(letter->height, kPaperLetter.height, 0.01);

    // LC_ALL overrides LC_PAPER; the C locale's paper is A4.
    set("LC_ALL", "C.UTF-8");
    // LC_PAPER still names the Letter locale here, so A4 shows that LC_ALL won.
    const auto a4 = PrinterEnvironment::process_locale_paper();
    ASSERT_TRUE(a4.has_value());
    EXPECT_NEAR(a4->width, kPaperA4.width, 0.01);

    // A locale that is not installed gives nothing.
    set("LC_ALL", "xx_YY.UTF-8");
    EXPECT_EQ(PrinterEnvironment::process_locale_paper().has_value(), false);
}

}  // namespace
}  // namespace talvorn::platform
