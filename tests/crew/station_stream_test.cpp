// SPDX-License-Identifier: GPL-3.0-or-later
// A station's stream against its journal files, with a Redis server of the
// test's own: in step while running, after the server is killed (with and
// without its append-only file), while it is stopped, while it is absent for
// a whole race, and after the station itself is killed and started again.
#include <gtest/gtest.h>

#include <future>

#include "crew/crew_address.hpp"
#include "support/crew_station.hpp"
#include "support/paths.hpp"
#include "support/redis_server.hpp"

namespace talvorn::testing {
namespace {

using crew::CrewLink;

constexpr const char* kStation = "T1";

crew::StationSettings settings_for(const RedisServer& server) {
    return crew::StationSettings{*crew::parse_crew_address(server.address("north")).address,
                                 kStation, crew::StationRole::Times};
}

std::string journal_key() {
    return crew::station_journal_key("north", kStation);
}

// The station started, and in a race of its own.
void start_race(CrewStation& station) {
    station.start();
    station.new_race();
}

// Runners `first` to `last` cross the line at the station, one after another.
void finish_runners(CrewStation& station, int first, int last) {
    for (int runner = first; runner <= last; ++runner) {
        station.finish(runner);
    }
}

// Waits until the station's link is `link`, then says whether it is.
bool link_becomes(CrewStation& station, CrewLink link) {
    return eventually([&] { return station.publisher().status().link == link; });
}

// Waits until the station is connected with nothing left to send.
bool caught_up(CrewStation& station) {
    return eventually([&] {
        const crew::CrewStatus status = station.publisher().status();
        return status.link == CrewLink::Connected && status.behind == 0;
    });
}

// The stream holds exactly the journals' lines, in order, each once: journal
// k of `journals` is a race of its own, numbered above the one before, its
// lines numbered from 1.
::testing::AssertionResult stream_is_journals(
    const std::vector<StreamEntry>& stream, const std::vector<std::vector<std::string>>& journals) {
    std::size_t at = 0;
    std::uint64_t previous_race = 0;
    for (std::size_t j = 0; j < journals.size(); ++j) {
        if (journals[j].empty()) {
            continue;
        }
        if (at >= stream.size()) {
            return ::testing::AssertionFailure() << "journal " << j << " is not in the stream";
        }
        const std::uint64_t race = stream[at].id.race;
        if (race <= previous_race) {
            return ::testing::AssertionFailure()
                   << "race " << race << " does not come after race " << previous_race;
        }
        for (std::size_t l = 0; l < journals[j].size(); ++l, ++at) {
            if (at >= stream.size()) {
                return ::testing::AssertionFailure()
                       << "the stream ends at journal " << j << " line " << l + 1 << " of "
                       << journals[j].size();
            }
            const StreamEntry& entry = stream[at];
            if (entry.id != crew::EntryId{race, l + 1} || entry.race != std::to_string(race) ||
                entry.line != journals[j][l]) {
                return ::testing::AssertionFailure()
                       << "entry " << at << " is " << crew::entry_id_text(entry.id) << " \""
                       << entry.line << "\", the journal has " << race << "-" << l + 1 << " \""
                       << journals[j][l] << "\"";
            }
        }
        previous_race = race;
    }
    if (at != stream.size()) {
        return ::testing::AssertionFailure()
               << "the stream holds " << stream.size() - at << " entries more than the journals";
    }
    return ::testing::AssertionSuccess();
}

class StationStream : public ::testing::Test {
  protected:
    // Waits until the stream equals the journals, then says whether it does.
    ::testing::AssertionResult in_step(const RedisServer& server,
                                       std::vector<std::vector<std::string>> journals) {
        const crew::CrewAddress address = settings_for(server).address;
        eventually(
            [&] { return stream_is_journals(read_stream(address, journal_key()), journals); });
        return stream_is_journals(read_stream(address, journal_key()), journals);
    }
    std::vector<std::vector<std::string>> journals() { return journal_files(state_.path()); }
    // The station starts a race and runners 1 to `runners` finish: waits
    // until the stream holds them, then says whether it does.
    ::testing::AssertionResult race_in_step(const RedisServer& server, CrewStation& station,
                                            int runners) {
        start_race(station);
        finish_runners(station, 1, runners);
        return in_step(server, journals());
    }

    TempDir state_;
};

TEST_F(StationStream, HoldsEveryJournalLineWhileTheStationRunsAndAcrossRaces) {
    RedisServer server;
    CrewStation station(state_.path(), settings_for(server));
    EXPECT_TRUE(race_in_step(server, station, 60));
    EXPECT_TRUE(caught_up(station));
    station.end_race();
    station.new_race();
    finish_runners(station, 1, 5);
    const auto files = journals();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(in_step(server, files));
    EXPECT_EQ(station.publisher().duplicates_refused(), 0u);

    // The station registered itself and its role.
    const auto connection = crew::RedisConnection::open(settings_for(server).address, std::nullopt);
    ASSERT_TRUE(connection.connection);
    const auto members = connection.connection->command({"SMEMBERS", "talvorn:north:stations"});
    ASSERT_TRUE(members);
    ASSERT_EQ(members->elements.size(), 1u);
    EXPECT_EQ(members->elements[0].text, kStation);
    const auto role =
        connection.connection->command({"HGET", "talvorn:north:station:T1:info", "role"});
    const auto format =
        connection.connection->command({"HGET", "talvorn:north:station:T1:info", "format"});
    EXPECT_EQ(role->text, "times");
    EXPECT_EQ(format->text, "1");
}

TEST_F(StationStream, CatchesUpAfterTheServerIsKilledWithOrWithoutItsAppendOnlyFile) {
    for (const bool keeps_its_file : {true, false}) {
        SCOPED_TRACE(keeps_its_file ? "append-only file kept" : "append-only file lost");
        TempDir state;
        RedisServer server(RedisServer::Options{.password = std::nullopt, .append_only = true});
        CrewStation station(state.path(), settings_for(server));
        start_race(station);
        finish_runners(station, 1, 25);
        ASSERT_TRUE(in_step(server, journal_files(state.path())));
        server.kill_hard();
        finish_runners(station, 26, 50);
        EXPECT_TRUE(link_becomes(station, CrewLink::Offline));
        server.restart(/*forget=*/!keeps_its_file);
        finish_runners(station, 51, 60);
        EXPECT_TRUE(in_step(server, journal_files(state.path())));
    }
}

TEST_F(StationStream, OfflineItCountsTheLinesJournalledSinceTheStreamsLastKnownLine) {
    RedisServer server;
    CrewStation station(state_.path(), settings_for(server));
    ASSERT_TRUE(race_in_step(server, station, 20));
    ASSERT_TRUE(eventually([&] { return station.publisher().status().behind == 0; }));
    server.kill_hard();
    finish_runners(station, 21, 30);  // each a SPACE, its time and a bib: three lines
    EXPECT_TRUE(eventually([&] {
        const crew::CrewStatus status = station.publisher().status();
        return status.link == CrewLink::Offline && status.behind == 30;
    })) << "behind: "
        << station.publisher().status().behind;
    server.restart();
    EXPECT_TRUE(in_step(server, journals()));
    EXPECT_TRUE(caught_up(station));
}

TEST_F(StationStream, OfflineBeforeItEverSawTheStreamItDoesNotGuessHowFarBehind) {
    RedisServer server;
    server.kill_hard();
    CrewStation station(state_.path(), settings_for(server));
    start_race(station);
    station.finish(1);
    ASSERT_TRUE(link_becomes(station, CrewLink::Offline));
    EXPECT_EQ(station.publisher().status().behind, 0u);
}

TEST_F(StationStream, ASecondStationOfTheSameNameIsToldAndSendsNothing) {
    RedisServer server;
    CrewStation first(state_.path(), settings_for(server));
    ASSERT_TRUE(race_in_step(server, first, 10));

    TempDir other_state;
    CrewStation second(other_state.path(), settings_for(server));
    start_race(second);
    finish_runners(second, 1, 5);
    EXPECT_TRUE(link_becomes(second, CrewLink::NameInUse));
    // It times on; the first station's stream stays its own.
    EXPECT_EQ(journal_files(other_state.path()).front().size(), 4u + 3u * 5u);
    finish_runners(first, 11, 15);
    EXPECT_TRUE(in_step(server, journals()));
    EXPECT_EQ(first.publisher().status().link, CrewLink::Connected);
    EXPECT_EQ(second.publisher().status().link, CrewLink::NameInUse);
}

TEST_F(StationStream, CatchesUpAfterTheServerStopsAnsweringForAStretchOfRace) {
    RedisServer server;
    CrewStation station(state_.path(), settings_for(server));
    ASSERT_TRUE(race_in_step(server, station, 20));
    server.pause();
    for (int runner = 21; runner <= 80; ++runner) {
        station.finish(runner, 200);
    }
    EXPECT_TRUE(link_becomes(station, CrewLink::Offline));
    server.resume();
    EXPECT_TRUE(in_step(server, journals()));
}

TEST_F(StationStream, AStationOfflineForAWholeRaceSendsItWhenTheServerComesBack) {
    RedisServer server;
    server.kill_hard();
    CrewStation station(state_.path(), settings_for(server));
    start_race(station);
    finish_runners(station, 1, 30);
    station.end_race();
    EXPECT_EQ(station.publisher().status().link, CrewLink::Offline);
    server.restart();
    const auto files = journals();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(in_step(server, files));
}

TEST_F(StationStream, AStationKilledMidRaceTakesItUpAndCatchesUpUnderTheSameRace) {
    RedisServer server;
    auto station = std::make_unique<CrewStation>(state_.path(), settings_for(server));
    ASSERT_TRUE(race_in_step(server, *station, 20));
    const std::uint64_t race =
        read_stream(settings_for(server).address, journal_key()).back().id.race;
    // Lines the stream never got: the server is stopped when the station dies.
    server.pause();
    finish_runners(*station, 21, 30);
    station->stop();
    server.resume();

    station->start();  // recovers: the old journal is archived, a new one holds its lines
    finish_runners(*station, 31, 40);
    const auto files = journals();
    ASSERT_EQ(files.size(), 2u);
    // Only the journal now unfinished is the race, under the number it had.
    EXPECT_TRUE(in_step(server, {files.back()}));
    EXPECT_EQ(read_stream(settings_for(server).address, journal_key()).front().id.race, race);
}

TEST_F(StationStream, ARefusedPasswordIsShownAndTheRaceGoesOn) {
    RedisServer server(RedisServer::Options{.password = "crew-pass", .append_only = false});
    CrewStation station(state_.path(), settings_for(server), std::string("not-the-pass"));
    start_race(station);
    station.finish(1);
    EXPECT_TRUE(link_becomes(station, CrewLink::Refused));
    const crew::CrewStatus status = station.publisher().status();
    EXPECT_NE(status.problem.find("password"), std::string::npos) << status.problem;
    EXPECT_EQ(status.problem.find("not-the-pass"), std::string::npos);
    EXPECT_EQ(journals().front().size(), 7u);  // header, boot, race, clock, arrival, time, bib
}

TEST_F(StationStream, TheRightPasswordIsLetIn) {
    RedisServer server(RedisServer::Options{.password = "crew-pass", .append_only = false});
    CrewStation station(state_.path(), settings_for(server), std::string("crew-pass"));
    start_race(station);
    station.finish(1);
    const crew::CrewAddress address = settings_for(server).address;
    EXPECT_TRUE(eventually([&] {
        return stream_is_journals(read_stream(address, journal_key(), "crew-pass"), journals());
    }));
}

TEST_F(StationStream, TheJournalNeverWaitsForAServerThatStoppedAnswering) {
    RedisServer server;
    crew::PublisherOptions slow = CrewStation::quick_options();
    slow.connect.command_timeout = std::chrono::minutes(10);
    CrewStation station(state_.path(), settings_for(server), std::nullopt, slow);
    start_race(station);
    station.finish(1);
    ASSERT_TRUE(in_step(server, journals()));
    server.pause();
    // The first line wakes the publisher, which then waits 10 minutes on the
    // stopped server; every later line comes while it waits.
    auto writes = std::async(std::launch::async, [&] {
        for (int runner = 2; runner <= 200; ++runner) {
            station.finish(runner, 100);
        }
    });
    // Far less than the publisher's wait, and far more than 199 synced lines
    // take on a loaded machine: the journal went on without it.
    const bool done = writes.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    EXPECT_TRUE(done) << "the journal waited for the network";
    EXPECT_EQ(journals().front().size(), 7u + 3u * 199u);
    server.resume();
    writes.wait();
    EXPECT_TRUE(in_step(server, journals()));
}

}  // namespace
}  // namespace talvorn::testing
