// SPDX-License-Identifier: GPL-3.0-or-later
// The desk on a crew's Redis server of the test's own: the streams written as
// a station writes them, read from their start into the desk's copy, merged
// to the very files the same journals give through --merge, and still merged
// from the copy once the server is gone.

#include "results/crew_desk.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "crew/redis_connection.hpp"
#include "results/merge_desk.hpp"
#include "support/crew_station.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"
#include "support/redis_server.hpp"
#include "support/spawned_program.hpp"
#include "support/station_journal.hpp"

namespace talvorn::results {
namespace {

using testing::read_bytes;
using testing::RedisServer;
using testing::StationJournalWriter;
using testing::TempDir;
using testing::write_bytes;

constexpr std::int64_t kGunUs = 600'000'000;

struct Journals {
    std::string finish;
    std::string backup;
    std::string chute;
};

// 60 runners in packs; the primary misses runner 20, the backup runner 35,
// the chute recorder enters every bib. `later_s` moves the whole race on.
Journals crew_race(std::int64_t later_s = 0) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    StationJournalWriter finish({1'000'000, 0});
    StationJournalWriter backup({77'000'000'000, 1'500'000});
    StationJournalWriter chute({-3'000'000, -700'000});
    const std::int64_t gun = kGunUs + later_s * 1'000'000;
    finish.start_clock(gun + 250'000);
    backup.start_clock(gun + 500'000);
    std::int64_t cross = gun + 900'000'000;
    std::int64_t free = 0;
    for (int k = 0; k < 60; ++k) {
        cross += static_cast<std::int64_t>(
            (unit(random) < 0.5 ? 0.3 + 0.6 * unit(random) : 1 + 5 * unit(random)) * 1e6);
        if (k != 20) {
            finish.press(cross + 160'000 + static_cast<std::int64_t>(30'000 * unit(random)));
        }
        if (k != 35) {
            backup.press(cross + 210'000 + static_cast<std::int64_t>(50'000 * unit(random)));
        }
        free = std::max(free, cross + 20'000'000) + 1'400'000;
        chute.click(free, 60 - k);
    }
    return {finish.text(), backup.text(), chute.text()};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What a station does on the server: joins the crew, says its role, and adds
// each journal line as entry R-L.
void publish(crew::RedisConnection& redis, const std::string& station, const std::string& role,
             int race, const std::string& journal, std::size_t first = 0,
             std::size_t count = std::string::npos) {
    ASSERT_TRUE(redis.command({"SADD", "talvorn:crew:stations", station}));
    ASSERT_TRUE(redis.command(
        {"HSET", "talvorn:crew:station:" + station + ":info", "role", role, "format", "1"}));
    const auto lines = lines_of(journal);
    for (std::size_t k = first; k < lines.size() && k - first < count; ++k) {
        const auto reply = redis.command({"XADD", "talvorn:crew:station:" + station + ":journal",
                                          std::to_string(race) + "-" + std::to_string(k + 1),
                                          "race", std::to_string(race), "line", lines[k]});
        ASSERT_TRUE(reply && !reply->is_error()) << (reply ? reply->text : redis.message());
    }
}

class CrewDeskTest : public ::testing::Test {
  protected:
    CrewDeskTest() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        unsetenv("TALVORN_CREW_PASSWORD");
        unsetenv("TALVORN_CREW_PASSWORD_FILE");
    }
    ~CrewDeskTest() override {
        std::filesystem::current_path(previous_);
        unsetenv("TALVORN_CREW_PASSWORD");
    }

    std::unique_ptr<crew::RedisConnection> connect(const RedisServer& server,
                                                   std::optional<std::string> password = {}) {
        auto outcome = crew::RedisConnection::open({"127.0.0.1", server.port(), "crew"}, password);
        EXPECT_TRUE(outcome.connection) << outcome.message;
        return std::move(outcome.connection);
    }

    int run(std::vector<std::string> words) {
        words.insert(words.begin(), "talvorn-results");
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        auto parsed = parse_options(static_cast<int>(words.size()), argv.data());
        if (!std::holds_alternative<Options>(parsed)) {
            ADD_FAILURE() << std::get<UsageError>(parsed).message;
            return -1;
        }
        out_.str("");
        err_.str("");
        DeskServices services{fs_, [] { return platform::DriveA{}; }, out_, err_};
        const Options& options = std::get<Options>(parsed);
        return options.crew.empty() ? run_merge_desk(options, services)
                                    : run_crew_desk(options, services);
    }

    // The same journals as files, merged through --merge.
    std::pair<std::string, std::string> merged_from_files(const Journals& j) {
        write_bytes("finish.journal", j.finish);
        write_bytes("backup.journal", j.backup);
        write_bytes("chute.journal", j.chute);
        EXPECT_EQ(run({"--merge", "--merged", "FILES.TXT", "finish=full:finish.journal",
                       "backup=times:backup.journal", "chute=bibs:chute.journal"}),
                  0)
            << err_.str();
        return {read_bytes("FILES.TXT"), read_bytes("FILES-conflicts.txt")};
    }

    TempDir dir_;
    std::filesystem::path previous_;
    platform::PosixFileSystem fs_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(CrewDeskTest, MergesTheStreamsAsTheJournalsFilesMergeAndKeepsACopy) {
    RedisServer server;
    const Journals journals = crew_race();
    {
        auto redis = connect(server);
        publish(*redis, "finish", "full", 3, journals.finish);
        publish(*redis, "backup", "times", 1, journals.backup);
        publish(*redis, "chute", "bibs", 7, journals.chute);
    }
    const auto files = merged_from_files(journals);
    ASSERT_EQ(run({"--crew", server.address("crew"), "--merged", "CREW.TXT"}), 0) << err_.str();
    EXPECT_EQ(read_bytes("CREW.TXT"), files.first);
    EXPECT_EQ(read_bytes("CREW-conflicts.txt"), files.second);
    EXPECT_NE(err_.str().find("race 1: started "), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("3 stations: finish (full, 59 times, 0 bibs)"), std::string::npos)
        << err_.str();
    // The copy holds every line, so losing the server loses nothing.
    EXPECT_EQ(lines_of(read_bytes("crew-crew/finish.stream")).size(),
              lines_of(journals.finish).size() + 1);
    server.kill_hard();
    std::filesystem::remove("CREW.TXT");
    ASSERT_EQ(run({"--crew", server.address("crew"), "--merged", "CREW.TXT"}), 0) << err_.str();
    EXPECT_EQ(read_bytes("CREW.TXT"), files.first);
    EXPECT_NE(err_.str().find("working from the copy in crew-crew/"), std::string::npos)
        << err_.str();
}

TEST_F(CrewDeskTest, AnEntryNotOfTheCrewsFormIsPassedOver) {
    RedisServer server;
    const Journals journals = crew_race();
    auto redis = connect(server);
    publish(*redis, "finish", "full", 1, journals.finish, 0, 5);
    // A line end inside a line, and a race field that is not the id's.
    ASSERT_TRUE(redis->command(
        {"XADD", "talvorn:crew:station:finish:journal", "1-6", "race", "1", "line", "x\ny"}));
    ASSERT_TRUE(redis->command(
        {"XADD", "talvorn:crew:station:finish:journal", "1-7", "race", "2", "line", "z"}));
    publish(*redis, "backup", "times", 1, journals.backup);
    EXPECT_EQ(run({"--crew", server.address("crew"), "--merged", "A.TXT"}), 0) << err_.str();
    const auto copy = lines_of(read_bytes("crew-crew/finish.stream"));
    EXPECT_EQ(copy.size(), 6u);  // the heading and the five lines of the crew's form
    // And the copy reads back on the next run.
    EXPECT_EQ(run({"--crew", server.address("crew"), "--merged", "A.TXT"}), 0) << err_.str();
}

TEST_F(CrewDeskTest, ReadsOnFromItsCopyAndTellsTheRacesApart) {
    RedisServer server;
    const Journals first = crew_race();
    const Journals second = crew_race(3600);
    auto redis = connect(server);
    // Half of the first race now, the rest later: the desk reads on from its copy.
    publish(*redis, "finish", "full", 1, first.finish, 0, 40);
    publish(*redis, "backup", "times", 1, first.backup);
    publish(*redis, "chute", "bibs", 1, first.chute);
    ASSERT_EQ(run({"--crew", server.address("crew"), "--merged", "ONE.TXT"}), 0) << err_.str();
    publish(*redis, "finish", "full", 1, first.finish, 40);
    publish(*redis, "finish", "full", 2, second.finish);
    publish(*redis, "backup", "times", 2, second.backup);
    publish(*redis, "chute", "bibs", 2, second.chute);
    ASSERT_EQ(run({"--crew", server.address("crew"), "--race", "1", "--merged", "ONE.TXT"}), 0)
        << err_.str();
    EXPECT_NE(err_.str().find("race 2: started "), std::string::npos) << err_.str();
    EXPECT_EQ(read_bytes("ONE.TXT"), merged_from_files(first).first);
    ASSERT_EQ(run({"--crew", server.address("crew"), "--merged", "TWO.TXT"}), 0) << err_.str();
    EXPECT_EQ(read_bytes("TWO.TXT"), merged_from_files(second).first);
    EXPECT_EQ(run({"--crew", server.address("crew"), "--race", "3"}), 1);
    EXPECT_NE(err_.str().find("has no race 3: it has 2"), std::string::npos) << err_.str();
}

TEST_F(CrewDeskTest, ThePasswordComesFromTheEnvironmentAndIsNeverShown) {
    RedisServer server(RedisServer::Options{.password = "s3cret-crew", .append_only = false});
    publish(*connect(server, "s3cret-crew"), "finish", "full", 1, crew_race().finish);
    EXPECT_EQ(run({"--crew", server.address("crew"), "--merged", "A.TXT"}), 1);
    EXPECT_EQ(err_.str().find("s3cret-crew"), std::string::npos);
    setenv("TALVORN_CREW_PASSWORD", "not-the-pass-7", 1);
    EXPECT_EQ(run({"--crew", server.address("crew"), "--merged", "A.TXT"}), 1);
    EXPECT_EQ(err_.str().find("not-the-pass-7"), std::string::npos) << err_.str();
    setenv("TALVORN_CREW_PASSWORD", "s3cret-crew", 1);
    EXPECT_EQ(run({"--crew", server.address("crew"), "--merged", "A.TXT"}), 0) << err_.str();
    EXPECT_EQ(err_.str().find("s3cret-crew"), std::string::npos);
}

TEST_F(CrewDeskTest, WatchFollowsTheRaceAsLinesArriveUntilSigterm) {
    RedisServer server;
    const Journals journals = crew_race();
    const auto files = merged_from_files(journals);
    auto redis = connect(server);
    publish(*redis, "finish", "full", 1, journals.finish, 0, 30);
    publish(*redis, "backup", "times", 1, journals.backup);
    publish(*redis, "chute", "bibs", 1, journals.chute);
    testing::RenameWatch renames(dir_.path());
    testing::SpawnedProgram desk(TALVORN_RESULTS_BINARY,
                                 {"--crew", server.address("crew"), "--watch", "--merged",
                                  (dir_.path() / "LIVE.TXT").string()});
    constexpr auto kLimit = std::chrono::seconds(20);
    ASSERT_TRUE(renames.wait_for_rename("LIVE.TXT", kLimit)) << desk.messages();
    EXPECT_NE(read_bytes("LIVE.TXT"), files.first);
    publish(*redis, "finish", "full", 1, journals.finish, 30);
    // The page follows the lines: each replacement is whole, the last is the
    // race's. A read before the primary's last presses can give the same
    // results file (the backup's presses filled in read to the same tenths)
    // with other conflicts, so both must be the race's.
    while (read_bytes("LIVE.TXT") != files.first ||
           read_bytes("LIVE-conflicts.txt") != files.second) {
        ASSERT_TRUE(renames.wait_for_rename("LIVE.TXT", kLimit)) << desk.messages();
    }
    EXPECT_EQ(desk.stop(SIGTERM), 0) << desk.messages();
}

// At a championship the desk is set up first: a watching desk started before
// any station has joined waits for the crew instead of giving up.
TEST_F(CrewDeskTest, AWatchingDeskStartedBeforeTheCrewWaitsForItsStations) {
    RedisServer server;
    const Journals journals = crew_race();
    const auto files = merged_from_files(journals);
    testing::RenameWatch renames(dir_.path());
    testing::SpawnedProgram desk(TALVORN_RESULTS_BINARY,
                                 {"--crew", server.address("crew"), "--watch", "--merged",
                                  (dir_.path() / "LIVE.TXT").string()});
    constexpr auto kLimit = std::chrono::seconds(20);
    ASSERT_TRUE(desk.wait_for_message("has no station yet: waiting for its stations", kLimit))
        << desk.messages();
    auto redis = connect(server);
    publish(*redis, "finish", "full", 1, journals.finish);
    publish(*redis, "backup", "times", 1, journals.backup);
    publish(*redis, "chute", "bibs", 1, journals.chute);
    while (!std::filesystem::exists("LIVE.TXT") || read_bytes("LIVE.TXT") != files.first) {
        ASSERT_TRUE(renames.wait_for_rename("LIVE.TXT", kLimit)) << desk.messages();
    }
    EXPECT_EQ(read_bytes("LIVE-conflicts.txt"), files.second);
    EXPECT_EQ(desk.stop(SIGTERM), 0) << desk.messages();
}

// The stations as the program wires them: their journals, and their own
// publishers copying each synced line to the server; one station killed
// mid-race and taken up again. The desk, started after the last runner,
// merges the streams to what the stations' journal files merge to.
TEST_F(CrewDeskTest, TheStationsOwnPublishersFeedTheDesk) {
    RedisServer server;
    const auto address = *crew::parse_crew_address(server.address("crew")).address;
    testing::CrewStation primary(dir_.path() / "T1", {address, "T1", crew::StationRole::Full});
    testing::CrewStation backup(dir_.path() / "T2", {address, "T2", crew::StationRole::Full});
    primary.start();
    backup.start();
    primary.new_race();
    backup.clock().advance_us(400'000);  // its START a little after the primary's
    backup.new_race();
    for (int runner = 1; runner <= 40; ++runner) {
        const int gap_ms = runner % 3 == 0 ? 250 : 1300;
        if (runner != 17) {  // the primary misses one
            primary.finish(runner, gap_ms);
        } else {
            primary.clock().advance_us(gap_ms * 1000LL + 300'000);  // as long as a finish()
        }
        backup.finish(runner, gap_ms + (runner % 2 == 0 ? 30 : -30));
        if (runner == 25) {  // the backup's machine dies and comes back
            backup.stop();
            backup.start();
        }
    }
    primary.end_race();
    backup.end_race();
    ASSERT_TRUE(testing::eventually([&] {
        return primary.publisher().status().link == crew::CrewLink::Connected &&
               primary.publisher().status().behind == 0 &&
               backup.publisher().status().link == crew::CrewLink::Connected &&
               backup.publisher().status().behind == 0;
    }));
    auto journal_of = [](const std::filesystem::path& state) {
        std::string text;
        for (const auto& journal : testing::journal_files(state)) {
            text.clear();
            for (const auto& line : journal) {
                text += line + "\n";
            }
        }
        return text;
    };
    write_bytes("T1.journal", journal_of(dir_.path() / "T1"));
    write_bytes("T2.journal", journal_of(dir_.path() / "T2"));
    ASSERT_EQ(run({"--merge", "--merged", "FILES.TXT", "T1.journal", "T2.journal"}), 0)
        << err_.str();
    ASSERT_EQ(run({"--crew", server.address("crew"), "--merged", "CREW.TXT"}), 0) << err_.str();
    EXPECT_EQ(read_bytes("CREW.TXT"), read_bytes("FILES.TXT"));
    EXPECT_EQ(read_bytes("CREW-conflicts.txt"), read_bytes("FILES-conflicts.txt"));
    EXPECT_EQ(lines_of(read_bytes("CREW.TXT")).size(), 40u) << read_bytes("CREW-conflicts.txt");
    EXPECT_NE(read_bytes("CREW-conflicts.txt").find("place 17 [T1, T2]: recorded T1 none"),
              std::string::npos)
        << read_bytes("CREW-conflicts.txt");
}

}  // namespace
}  // namespace talvorn::results
