// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/program/command_line.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace talvorn::timer {
namespace {

// Checks the start of the program from its name and arguments to the exit status. Parsing only
// decides: it returns an action with the text for output or error and a status, and writes nothing
// itself. handle_command_line then puts that text on the matching stream and returns the status,
// or no value when the timer is to run. The name the program was started under affects the usage
// and error texts, but not the version line.
TEST(StartName, BothNamesAreRecognisedWhateverTheDirectoryOrCase) {
    struct Case {
        const char* argv0;
        StartName expected;
    };
    // Only the part after the last slash counts, and it has to match as a whole, in either case. A
    // directory called talvorn2 therefore does not help "timer", and a path ending in a slash
    // leaves an empty name.
    const Case cases[] = {
        {"talvorn2", StartName::Talvorn2},
        {"/usr/bin/talvorn2", StartName::Talvorn2},
        {"./build/talvorn2", StartName::Talvorn2},
        {"TALVORN2", StartName::Talvorn2},
        {"talvorn", StartName::Talvorn},
        {"/usr/local/bin/talvorn", StartName::Talvorn},
        {"C/TALVORN", StartName::Talvorn},
        {"talvorn-launch", StartName::Other},
        {"talvorn22", StartName::Other},
        {"talvorn2.bin", StartName::Other},
        {"/opt/talvorn2/bin/timer", StartName::Other},
        {"/usr/bin/", StartName::Other},
        {"", StartName::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start_name(c.argv0), c.expected) << c.argv0;
    }
}

TEST(ProgramVersion, IsTheProjectsDottedVersion) {
    // The match covers the whole string, so a suffix or a fourth number fails, while a new version
    // number needs no change here.
    EXPECT_TRUE(std::regex_match(std::string(program_version()), std::regex(R"(\d+\.\d+\.\d+)")))
        << program_version();
}

// Takes a vector so that the tests can pass a braced list, including an empty one.
CommandLine parse(std::vector<std::string_view> arguments) {
    return parse_command_line(arguments);
}

TEST(CommandLine, NoArgumentsRunsTheTimerUnderEitherName) {
    for (const char* argv0 : {"talvorn2", "/usr/bin/talvorn", "anything"}) {
        const CommandLine result = parse({argv0});
        EXPECT_EQ(result.action, CommandLineAction::Run) << argv0;
        EXPECT_TRUE(result.output.empty());
        EXPECT_TRUE(result.error.empty());
        EXPECT_EQ(result.exit_status, 0);
    }
    // An argument vector without even a program name still runs the timer.
    EXPECT_EQ(parse({}).action, CommandLineAction::Run);
}

TEST(CommandLine, VersionIsOneLineWithTheProgramName) {
    for (const char* argv0 : {"talvorn2", "talvorn"}) {
        const CommandLine result = parse({argv0, "--version"});
        EXPECT_EQ(result.action, CommandLineAction::ShowVersion);
        // The version line says talvorn2 even when the program was started as talvorn.
        EXPECT_EQ(result.output, "talvorn2 " + std::string(program_version()) + "\n");
        EXPECT_TRUE(result.error.empty());
        EXPECT_EQ(result.exit_status, 0);
    }
}

TEST(CommandLine, HelpShowsUsageUnderTheNameTypedAndFitsTheTerminal) {
    struct Case {
        const char* argv0;
        const char* usage_line;
    };
    // The usage line drops the directory from the name. A name that is neither of the two known
    // ones falls back to talvorn2.
    const Case cases[] = {
        {"/usr/bin/talvorn2", "Usage: talvorn2 [--help | --version | --races | --export N"},
        {"talvorn", "Usage: talvorn [--help | --version | --races | --export N"},
        {"test-harness", "Usage: talvorn2 [--help | --version | --races | --export N"},
    };
    for (const Case& c : cases) {
        const CommandLine result = parse({c.argv0, "--help"});
        EXPECT_EQ(result.action, CommandLineAction::ShowHelp);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(result.error.empty());
        EXPECT_TRUE(result.output.starts_with(c.usage_line)) << result.output;
        EXPECT_NE(result.output.find("--version"), std::string::npos);
        EXPECT_NE(result.output.find("talvorn2(1)"), std::string::npos);
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) {
            // A limit of 79 keeps the last column of an 80-column terminal free.
            EXPECT_LE(line.size(), 79u) << line;
        }
    }
}

TEST(CommandLine, AnythingElseIsAUsageErrorWithStatusTwo) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string complaint;
    };
    const std::string no_argument = " (the timer takes no file or other argument)";
    const std::string one_option = " (give one option at most)";
    const Case cases[] = {
        {{"talvorn2", "--helpme"}, "talvorn2: unrecognized option '--helpme'"},
        {{"talvorn2", "-h"}, "talvorn2: unrecognized option '-h'"},
        {{"talvorn2", "--HELP"}, "talvorn2: unrecognized option '--HELP'"},
        {{"talvorn2", "-"}, "talvorn2: unexpected argument '-'" + no_argument},
        {{"talvorn2", "--", "-x"}, "talvorn2: unexpected argument '-x'" + no_argument},
        {{"talvorn2", "--help=yes"}, "talvorn2: option '--help' takes no value"},
        {{"talvorn", "--verbose"}, "talvorn: unrecognized option '--verbose'"},
        {{"talvorn2", "TALVORN.TXT"}, "talvorn2: unexpected argument 'TALVORN.TXT'" + no_argument},
        {{"talvorn2", ""}, "talvorn2: unexpected argument ''" + no_argument},
        {{"talvorn2", "--version", "--help"},
         "talvorn2: unexpected argument '--help'" + one_option},
        {{"talvorn", "--help", "x"}, "talvorn: unexpected argument 'x'" + one_option},
        {{"talvorn", "x", "--help"}, "talvorn: unexpected argument 'x'" + one_option},
        {{"talvorn2", "x", "--version"}, "talvorn2: unexpected argument 'x'" + one_option},
        {{"talvorn2", "--vers", "--h"}, "talvorn2: unexpected argument '--help'" + one_option},
        {{"talvorn2", "--", "--help"}, "talvorn2: unexpected argument '--help'" + no_argument},
    };
    for (const Case& c : cases) {
        const CommandLine result = parse(c.arguments);
        EXPECT_EQ(result.action, CommandLineAction::BadUsage) << c.complaint;
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_TRUE(result.output.empty());
        const std::string name = c.complaint.substr(0, c.complaint.find(':'));
        EXPECT_EQ(result.error,
                  c.complaint + "\nTry '" + name + " --help' for more information.\n");
    }
}

TEST(CommandLine, LongOptionsMayBeShortenedAndDoubleDashEndsThem) {
    EXPECT_EQ(parse({"talvorn2", "--vers"}).action, CommandLineAction::ShowVersion);
    // One letter is enough as long as a single option begins with it. Another option starting with
    // h would make this ambiguous.
    EXPECT_EQ(parse({"talvorn2", "--h"}).action, CommandLineAction::ShowHelp);
    EXPECT_EQ(parse({"talvorn2", "--"}).action, CommandLineAction::Run);
    // Parsing twice gives the same answer: nothing of the last parse is kept.
    EXPECT_EQ(parse({"talvorn2", "--bogus"}).action, CommandLineAction::BadUsage);
    EXPECT_EQ(parse({"talvorn2", "--version"}).action, CommandLineAction::ShowVersion);
}

TEST(CommandLine, PracticeRunsTheTimerOrTheArchiveCommandsInAFolderOfItsOwn) {
    const CommandLine plain = parse({"talvorn2"});
    EXPECT_FALSE(plain.run.practice);
    const CommandLine timer = parse({"talvorn2", "--practice"});
    EXPECT_EQ(timer.action, CommandLineAction::Run);
    EXPECT_TRUE(timer.run.practice);
    for (const auto& arguments :
         {std::vector<std::string_view>{"talvorn2", "--practice", "--races"},
          std::vector<std::string_view>{"talvorn2", "--races", "--pr"}}) {
        const CommandLine listed = parse(arguments);
        ASSERT_EQ(listed.action, CommandLineAction::Archive) << listed.error;
        EXPECT_TRUE(listed.archive->practice);
    }
    EXPECT_FALSE(parse({"talvorn2", "--races"}).archive->practice);
    EXPECT_EQ(parse({"talvorn2", "--practice", "--practice"}).error,
              "talvorn2: option '--practice' given twice\nTry 'talvorn2 --help' for more "
              "information.\n");
    EXPECT_EQ(parse({"talvorn2", "--practice", "--help"}).action, CommandLineAction::BadUsage);
    EXPECT_EQ(parse({"talvorn2", "--version", "--practice"}).action, CommandLineAction::BadUsage);
}

TEST(HandleCommandLine, GivesMainHowTheTimerIsToRun) {
    const char* argv[] = {"talvorn2", "--practice"};
    std::ostringstream out;
    std::ostringstream err;
    RunOptions run;
    EXPECT_EQ(handle_command_line(2, argv, out, err, &run), std::nullopt);
    EXPECT_TRUE(run.practice);
}

TEST(HandleCommandLine, WritesEachTextToItsStreamAndGivesTheStatus) {
    struct Case {
        std::vector<const char*> argv;
        // No value means that the caller goes on to run the timer; a value is the status to exit
        // with.
        std::optional<int> status;
        bool writes_out;
        bool writes_err;
    };
    const Case cases[] = {
        {{"talvorn2"}, std::nullopt, false, false},
        {{"talvorn2", "--version"}, 0, true, false},
        {{"talvorn2", "--help"}, 0, true, false},
        {{"talvorn2", "--bogus"}, 2, false, true},
    };
    // Fresh streams for each case, so text from one cannot count as output of the next.
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        const auto status =
            handle_command_line(static_cast<int>(c.argv.size()), c.argv.data(), out, err);
        EXPECT_EQ(status, c.status) << c.argv.back();
        EXPECT_EQ(!out.str().empty(), c.writes_out) << c.argv.back();
        EXPECT_EQ(!err.str().empty(), c.writes_err) << c.argv.back();
    }
}

TEST(HandleCommandLine, TextThatCannotBeWrittenIsAFailure) {
    const char* argv[] = {"talvorn2", "--version"};
    std::ostream broken(nullptr);  // every write fails
    std::ostringstream err;
    // The version request by itself would give 0; the failed write turns that into 1.
    EXPECT_EQ(handle_command_line(2, argv, broken, err), 1);

    const char* bad[] = {"talvorn2", "--bogus"};
    // The complaint goes to the error stream, which works here, so the broken output stream does
    // not change the usage status of 2.
    EXPECT_EQ(handle_command_line(2, bad, broken, err), 2);
}

TEST(HandleCommandLine, AcceptsMainsArgumentVector) {
    char name[] = "talvorn";
    char option[] = "--version";
    // main receives pointers to writable characters and a closing null pointer, unlike the
    // constant arrays above. The call has to compile for this type too, and the count of 2 leaves
    // the null out.
    char* argv[] = {name, option, nullptr};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(handle_command_line(2, argv, out, err), 0);
    EXPECT_EQ(out.str(), "talvorn2 " + std::string(program_version()) + "\n");
}

}  // namespace
}  // namespace talvorn::timer
