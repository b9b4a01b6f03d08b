// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/archive_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timer/program/command_line.hpp"

namespace talvorn::timer {
namespace {

using Kind = ArchiveRequest::Kind;

TEST(ArchiveCommandLine, OptionsMayFollowTheFileAndTheRaceNumber) {
    struct Case {
        std::vector<std::string_view> arguments;
        Kind kind;
        std::optional<long long> race;
        std::string file;
        bool repair;
    };
    const Case cases[] = {
        {{"talvorn2", "--export", "3", "out.txt", "--repair"},
         Kind::ExportRace,
         3,
         "out.txt",
         true},
        {{"talvorn2", "out.txt", "--repair", "--export", "3"},
         Kind::ExportRace,
         3,
         "out.txt",
         true},
        {{"talvorn2", "12", "--check"}, Kind::CheckRace, 12, "", false},
        {{"talvorn2", "--check", "12"}, Kind::CheckRace, 12, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const CommandLine result = parse_command_line(c.arguments);
        ASSERT_EQ(result.action, CommandLineAction::Archive) << result.error;
        EXPECT_EQ(result.archive->kind, c.kind);
        EXPECT_EQ(result.archive->race, c.race);
        EXPECT_EQ(result.archive->file, c.file);
        EXPECT_EQ(result.archive->repair, c.repair);
    }
}

TEST(ArchiveCommandLine, RacesAndExportInTheirForms) {
    struct Case {
        std::vector<std::string_view> arguments;
        Kind kind;
        std::optional<long long> race;
        std::string file;
        bool force;
    };
    const Case cases[] = {
        {{"talvorn2", "--races"}, Kind::ListRaces, std::nullopt, "", false},
        {{"talvorn2", "--export", "3"}, Kind::ExportRace, 3, "", false},
        {{"talvorn2", "--export=000012"}, Kind::ExportRace, 12, "", false},
        {{"talvorn2", "--export", "current"}, Kind::ExportRace, std::nullopt, "", false},
        {{"talvorn2", "--export", "3", "OUT.TXT"}, Kind::ExportRace, 3, "OUT.TXT", false},
        {{"talvorn2", "--force", "--export", "3", "a b"}, Kind::ExportRace, 3, "a b", true},
        {{"talvorn2", "--export", "3", "--force", "OUT.TXT"}, Kind::ExportRace, 3, "OUT.TXT", true},
        {{"talvorn2", "--rac"}, Kind::ListRaces, std::nullopt, "", false},
        {{"talvorn2", "--exp", "7", "--fo"}, Kind::ExportRace, 7, "", true},
        {{"talvorn2", "--export", "3", "--", "--force"}, Kind::ExportRace, 3, "--force", false},
        {{"talvorn", "--export", "3", "-"}, Kind::ExportRace, 3, "-", false},
        // Options and FILE in any order, as getopt_long permutes them.
        {{"talvorn2", "--export", "3", "OUT.TXT", "--force"}, Kind::ExportRace, 3, "OUT.TXT", true},
        {{"talvorn2", "OUT.TXT", "--force", "--export", "3"}, Kind::ExportRace, 3, "OUT.TXT", true},
        {{"talvorn2", "OUT.TXT", "--export=3"}, Kind::ExportRace, 3, "OUT.TXT", false},
        {{"talvorn2", "--export", "3", "--", "-x"}, Kind::ExportRace, 3, "-x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const CommandLine result = parse_command_line(c.arguments);
        ASSERT_EQ(result.action, CommandLineAction::Archive) << result.error;
        ASSERT_TRUE(result.archive.has_value());
        EXPECT_EQ(result.archive->kind, c.kind);
        EXPECT_EQ(result.archive->race, c.race);
        EXPECT_EQ(result.archive->file, c.file);
        EXPECT_EQ(result.archive->force, c.force);
    }
}

TEST(ArchiveCommandLine, MistakesAreUsageErrorsWithStatusTwo) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string complaint;
    };
    const Case cases[] = {
        {{"talvorn2", "--races", "3"}, "unexpected argument '3' (--races takes none)"},
        {{"talvorn2", "--races", "--races"}, "option '--races' given twice"},
        {{"talvorn2", "--races", "--force"}, "option '--races' goes alone"},
        {{"talvorn2", "--races", "--export", "1"}, "option '--races' goes alone"},
        {{"talvorn2", "--version", "--races"},
         "unexpected argument '--races' (give one option at most)"},
        {{"talvorn2", "--races", "--help"},
         "unexpected argument '--help' (give one option at most)"},
        {{"talvorn2", "--races=all"}, "option '--races' takes no value"},
        {{"talvorn2", "--export", "1", "OUT.TXT", "--", "--force"},
         "unexpected argument '--force' (--export writes one FILE)"},
        {{"talvorn2", "OUT.TXT", "--export", "1", "B"},
         "unexpected argument 'B' (--export writes one FILE)"},
        {{"talvorn2", "3", "--races"}, "unexpected argument '3' (--races takes none)"},
        {{"talvorn2", "--force"}, "option '--force' goes with '--export N'"},
        {{"talvorn2", "--export"}, "option '--export' needs a race number"},
        {{"talvorn2", "--export="},
         "race number '' is not a number as --races shows it, nor 'current'"},
        {{"talvorn2", "--export", "x"},
         "race number 'x' is not a number as --races shows it, nor 'current'"},
        {{"talvorn2", "--export", "-1"},
         "race number '-1' is not a number as --races shows it, nor 'current'"},
        {{"talvorn2", "--export", "1234567890123"},
         "race number '1234567890123' is not a number as --races shows it, nor 'current'"},
        {{"talvorn2", "--export", "1", "--export", "2"}, "option '--export' given twice"},
        {{"talvorn2", "--export", "1", "A", "B"},
         "unexpected argument 'B' (--export writes one FILE)"},
        {{"talvorn2", "--export", "1", ""}, "the FILE to write has no name"},
        {{"talvorn2", "--export", "1", "--quiet"}, "unrecognized option '--quiet'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complaint);
        const CommandLine result = parse_command_line(c.arguments);
        EXPECT_EQ(result.action, CommandLineAction::BadUsage);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.error,
                  "talvorn2: " + c.complaint + "\nTry 'talvorn2 --help' for more information.\n");
    }
}

}  // namespace
}  // namespace talvorn::timer
