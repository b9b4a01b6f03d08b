// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timer/program/command_line.hpp"

namespace talvorn::timer {
namespace {

CommandLine parse(std::vector<std::string_view> arguments) {
    return parse_command_line(arguments);
}

TEST(CrewCommandLine, NamesAStationInAnyOrder) {
    const std::vector<std::vector<std::string_view>> orders = {
        {"talvorn2", "--crew", "redis://10.0.0.2:6380/north", "--station", "T1", "--role", "times"},
        {"talvorn2", "--role", "times", "--station", "T1", "--crew", "redis://10.0.0.2:6380/north"},
        {"talvorn2", "--station=T1", "--crew=redis://10.0.0.2:6380/north", "--role=times"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order[1]);
        const CommandLine result = parse(order);
        ASSERT_EQ(result.action, CommandLineAction::Run) << result.error;
        ASSERT_TRUE(result.station);
        EXPECT_EQ(result.station->address.host, "10.0.0.2");
        EXPECT_EQ(result.station->address.port, 6380);
        EXPECT_EQ(result.station->address.crew, "north");
        EXPECT_EQ(result.station->station, "T1");
        EXPECT_EQ(result.station->role, crew::StationRole::Times);
    }
    const CommandLine full = parse({"talvorn2", "--crew", "redis://h/c", "--station", "A"});
    ASSERT_TRUE(full.station);
    EXPECT_EQ(full.station->role, crew::StationRole::Full);
    const CommandLine bibs =
        parse({"talvorn2", "--crew", "redis://h/c", "--station", "Chute_1", "--role", "bibs"});
    ASSERT_TRUE(bibs.station);
    EXPECT_EQ(bibs.station->role, crew::StationRole::Bibs);
    EXPECT_FALSE(parse({"talvorn2"}).station);
}

TEST(CrewCommandLine, RefusesWhatNamesNoStationWithAPlainMessage) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"talvorn2", "--crew", "redis://h/c"}, "needs '--station NAME'"},
        {{"talvorn2", "--station", "T1"}, "goes with '--crew"},
        {{"talvorn2", "--role", "times"}, "goes with '--crew"},
        {{"talvorn2", "--crew", "redis://h/c", "--station", "T 1"}, "station name \"T 1\""},
        {{"talvorn2", "--crew", "redis://h/c", "--station", "T1", "--role", "boss"},
         "not full, times or bibs"},
        {{"talvorn2", "--crew", "http://h/c", "--station", "T1"}, "does not start with redis://"},
        {{"talvorn2", "--crew", "redis://h/c", "--crew", "redis://h/d", "--station", "T1"},
         "'--crew' given twice"},
        {{"talvorn2", "--crew", "redis://h/c", "--station", "T1", "--races"}, "give them alone"},
        {{"talvorn2", "--help", "--crew", "redis://h/c", "--station", "T1"}, "give them alone"},
        {{"talvorn2", "--crew"}, "'--crew' needs redis://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const CommandLine result = parse(c.arguments);
        EXPECT_EQ(result.action, CommandLineAction::BadUsage);
        EXPECT_EQ(result.exit_status, kBadUsageStatus);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    }
}

TEST(CrewCommandLine, NeverTakesAPasswordAndNeverRepeatsOne) {
    const std::vector<std::vector<std::string_view>> tries = {
        {"talvorn2", "--crew", "redis://h/c", "--station", "T1", "--password", "hunter2"},
        {"talvorn2", "--crew", "redis://h/c", "--station", "T1", "--password=hunter2"},
        {"talvorn2", "--pass=hunter2", "--crew", "redis://h/c", "--station", "T1"},
        {"talvorn2", "--crew", "redis://:hunter2@h/c", "--station", "T1"},
        {"talvorn2", "--crew", "redis://user:hunter2@h/c", "--station", "T1"},
    };
    for (const auto& arguments : tries) {
        SCOPED_TRACE(arguments[1]);
        const CommandLine result = parse(arguments);
        EXPECT_EQ(result.action, CommandLineAction::BadUsage);
        EXPECT_FALSE(result.station);
        EXPECT_NE(result.error.find("never"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("TALVORN_CREW_PASSWORD"), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find("hunter2"), std::string::npos) << result.error;
    }
}

TEST(CrewCommandLine, TheHelpNamesTheCrewOptions) {
    const CommandLine help = parse({"talvorn2", "--help"});
    for (const char* option : {"--crew", "--station", "--role"}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace talvorn::timer
