// SPDX-License-Identifier: GPL-3.0-or-later
// A crew end to end: a primary timer, a backup timer and a chute recorder
// time a 200-runner race with packs through a Redis server of the test's
// own, and the desk merges what the server holds. In every run (plain, the
// server killed with and without its append-only file, one station cut off
// for a stretch of the race, one station killed and started again) the
// desk's merge equals the merge of the stations' own journal files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crew/crew_address.hpp"
#include "support/case_names.hpp"
#include "support/crew_station.hpp"
#include "support/cups_server.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"
#include "support/redis_server.hpp"

namespace talvorn::testing {
namespace {

namespace fs = std::filesystem;

enum class Fault {
    None,
    ServerKilledKeepingItsFile,
    ServerKilledLosingItsFile,
    StationCutOff,
    StationKilled
};

struct CrewRun {
    const char* name;
    Fault fault;
};

constexpr int kRunners = 200;
constexpr std::int64_t kSecond = 1'000'000;

// Crossing instants of the race (µs after the gun): packs of four to six
// runners 0.3 to 0.9 s apart, and gaps of 2 to 6 s between packs.
std::vector<std::int64_t> crossings() {
    std::vector<std::int64_t> out;
    std::int64_t t = 300 * kSecond;
    for (int k = 0; k < kRunners; ++k) {
        const bool new_pack = k % 5 == 0;
        t += new_pack ? (2 + k % 5) * kSecond : (300'000 + (k * 137'000) % 600'000);
        out.push_back(t);
    }
    return out;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// A station's journal as a file of its own, as --export-journal writes it.
fs::path journal_copy(const fs::path& state, const fs::path& to) {
    std::string text;
    const auto journals = journal_files(state);
    for (const std::string& line : journals.back()) {
        text += line + "\n";
    }
    write_bytes(to, text);
    return to;
}

class CrewToDesk : public ::testing::TestWithParam<CrewRun> {};

TEST_P(CrewToDesk, TheDesksMergeEqualsTheMergeOfTheJournalFiles) {
    const Fault fault = GetParam().fault;
    TempDir work;
    RedisServer server(RedisServer::Options{.password = std::nullopt, .append_only = true});
    const crew::CrewAddress address = *crew::parse_crew_address(server.address("north")).address;
    fs::create_directories(work.path() / "T1");
    fs::create_directories(work.path() / "T2");
    fs::create_directories(work.path() / "C1");
    CrewStation primary(work.path() / "T1", {address, "T1", crew::StationRole::Times});
    CrewStation backup(work.path() / "T2", {address, "T2", crew::StationRole::Times});
    CrewStation chute(work.path() / "C1", {address, "C1", crew::StationRole::Bibs});
    primary.start();
    backup.start();
    chute.start();
    primary.new_race();
    backup.clock().advance_us(150'000);  // the backup's START comes a little later
    backup.new_race();
    chute.new_race(/*with_clock=*/false);
    const std::int64_t gun = primary.clock().monotonic_us();

    const std::vector<std::int64_t> at = crossings();
    for (int k = 0; k < kRunners; ++k) {
        if (k == 60) {
            if (fault == Fault::ServerKilledKeepingItsFile ||
                fault == Fault::ServerKilledLosingItsFile) {
                server.kill_hard();
            } else if (fault == Fault::StationCutOff) {
                backup.cut_off();
            } else if (fault == Fault::StationKilled) {
                chute.stop();
                chute.start();  // takes its race up again from its journal
            }
        }
        if (k == 110) {
            if (fault == Fault::ServerKilledKeepingItsFile ||
                fault == Fault::ServerKilledLosingItsFile) {
                server.restart(/*forget=*/fault == Fault::ServerKilledLosingItsFile);
            } else if (fault == Fault::StationCutOff) {
                backup.reconnect();
            }
        }
        const std::int64_t crossing = gun + at[static_cast<std::size_t>(k)];
        if (k != 77) {  // the primary's hand misses one
            primary.space_at(crossing + 250'000 + (k % 3) * 40'000);
        }
        if (k != 50 && k != 120) {
            backup.space_at(crossing + 300'000 + (k % 4) * 30'000);
        }
        chute.assign_at(k + 1, crossing + 9 * kSecond);
    }
    // The stations' streams hold their journals before the desk looks.
    for (CrewStation* station : {&primary, &backup, &chute}) {
        const std::string name = station == &primary ? "T1" : station == &backup ? "T2" : "C1";
        const std::string key = crew::station_journal_key("north", name);
        ASSERT_TRUE(eventually([&] {
            const auto stream = read_stream(address, key);
            const auto files = journal_files(station->directory());
            return !stream.empty() && stream.back().line == files.back().back() &&
                   stream.size() >= files.back().size();
        })) << name;
    }

    int status = -1;
    const std::string desk = std::string(TALVORN_RESULTS_BINARY);
    const std::string from_server =
        run_command("cd " + quoted(work.path().string()) + " && " + quoted(desk) + " --crew " +
                        quoted(server.address("north")) + " --merged DESK.TXT 2>&1",
                    &status);
    ASSERT_EQ(status, 0) << from_server;
    const fs::path t1 = journal_copy(primary.directory(), work.path() / "T1.journal");
    const fs::path t2 = journal_copy(backup.directory(), work.path() / "T2.journal");
    const fs::path c1 = journal_copy(chute.directory(), work.path() / "C1.journal");
    const std::string from_files =
        run_command("cd " + quoted(work.path().string()) + " && " + quoted(desk) +
                        " --merge --merged FILES.TXT T1=times:T1.journal T2=times:T2.journal "
                        "C1=bibs:C1.journal 2>&1",
                    &status);
    ASSERT_EQ(status, 0) << from_files;
    const std::string desk_file = read_bytes(work.path() / "DESK.TXT");
    EXPECT_EQ(std::count(desk_file.begin(), desk_file.end(), '\n'), kRunners);
    EXPECT_EQ(desk_file, read_bytes(work.path() / "FILES.TXT"));
    // The merge used all three: the primary's missed press filled from the backup.
    const std::string conflicts = read_bytes(work.path() / "DESK-conflicts.txt");
    EXPECT_NE(conflicts.find("1 filled from T2"), std::string::npos) << conflicts;
    EXPECT_NE(conflicts.find("place 78 [T1, T2]"), std::string::npos) << conflicts;
    EXPECT_NE(conflicts.find("bibs from C1"), std::string::npos) << conflicts;
    EXPECT_EQ(read_bytes(work.path() / "DESK-conflicts.txt"),
              read_bytes(work.path() / "FILES-conflicts.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CrewToDesk,
    ::testing::Values(CrewRun{"Plain", Fault::None},
                      CrewRun{"ServerKilledKeepingItsFile", Fault::ServerKilledKeepingItsFile},
                      CrewRun{"ServerKilledLosingItsFile", Fault::ServerKilledLosingItsFile},
                      CrewRun{"StationCutOff", Fault::StationCutOff},
                      CrewRun{"StationKilled", Fault::StationKilled}),
    CaseName{});

}  // namespace
}  // namespace talvorn::testing
