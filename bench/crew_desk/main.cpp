// SPDX-License-Identifier: GPL-3.0-or-later
// A crew's desk at work: ten stations (a full primary, a times backup and
// eight chute recorders) of a 400-runner race in a redis-server of the
// bench's own, and the real talvorn-results --crew --watch following them.
// Then the primary presses SPACE again and again: each press's journal lines
// are added to its stream (the runner's bib already entered at a chute), and
// the time until the desk's merged results file shows the press's time is
// measured. Prints "name value" lines:
//   crew_desk_lines_median_ms / _p99_ms / _max_ms   line added to place in the page
//   crew_desk_presses                                presses measured
//
//   talvorn_crew_desk_bench RESULTS_PROGRAM [--presses N]

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crew/redis_connection.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"
#include "support/redis_server.hpp"
#include "support/spawned_program.hpp"
#include "support/station_journal.hpp"

namespace {

using talvorn::testing::StationJournalWriter;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kGunUs = 600'000'000;
constexpr int kRunners = 400;
constexpr int kChutes = 8;
constexpr auto kLimit = std::chrono::seconds(20);

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool add(talvorn::crew::RedisConnection& redis, const std::string& station, std::size_t number,
         const std::string& line) {
    const auto reply = redis.command({"XADD", "talvorn:crew:station:" + station + ":journal",
                                      "1-" + std::to_string(number), "race", "1", "line", line});
    return reply && !reply->is_error();
}

bool join(talvorn::crew::RedisConnection& redis, const std::string& station,
          const std::string& role) {
    return redis.command({"SADD", "talvorn:crew:stations", station}) &&
           redis.command(
               {"HSET", "talvorn:crew:station:" + station + ":info", "role", role, "format", "1"});
}

std::size_t places_in(const std::filesystem::path& file) {
    return lines_of(talvorn::testing::read_bytes(file)).size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RESULTS_PROGRAM [--presses N]\n", argv[0]);
        return 2;
    }
    const std::string program = std::filesystem::absolute(argv[1]).string();
    int presses = 50;
    if (argc >= 4 && std::string(argv[2]) == "--presses") {
        presses = std::atoi(argv[3]);
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    StationJournalWriter finish({1'000'000, 0}, "0999");
    StationJournalWriter backup({55'000'000'000, 900'000}, "0999");
    std::vector<StationJournalWriter> chutes;
    for (int c = 0; c < kChutes; ++c) {
        chutes.emplace_back(talvorn::testing::StationMachine{-c * 1'000'000LL, -300'000}, "0999");
    }
    finish.start_clock(kGunUs + 200'000);
    backup.start_clock(kGunUs + 450'000);
    std::int64_t cross = kGunUs + 900'000'000;
    std::vector<std::int64_t> free(kChutes, 0);
    for (int k = 0; k < kRunners; ++k) {
        cross += static_cast<std::int64_t>(
            (unit(random) < 0.5 ? 0.2 + 0.7 * unit(random) : 1 + 6 * unit(random)) * 1e6);
        finish.press(cross + 170'000);
        backup.press(cross + 220'000);
        // Eight chute lanes, each entering its runners in order.
        auto& lane = free[static_cast<std::size_t>(k % kChutes)];
        lane = std::max(lane, cross + 20'000'000) + 1'500'000;
        chutes[static_cast<std::size_t>(k % kChutes)].click(lane, k + 1);
    }
    const std::vector<std::string> race_lines = lines_of(finish.text());
    // The presses measured come after the race, 2 s apart, each runner's bib
    // entered at the first chute 20 s later (sent first, so that the press
    // is never a time alone at the end, which the bib check may drop).
    std::vector<std::string> chute_lines = lines_of(chutes[0].text());
    const std::size_t chute_race_lines = chute_lines.size();
    for (int p = 0; p < presses; ++p) {
        const std::int64_t press = cross + 10'000'000 + p * 2'000'000LL;
        finish.press(press);
        chutes[0].click(press + 20'000'000, kRunners + 1 + p);
    }
    const std::vector<std::string> all_lines = lines_of(finish.text());
    chute_lines = lines_of(chutes[0].text());

    talvorn::testing::RedisServer server;
    auto outcome =
        talvorn::crew::RedisConnection::open({"127.0.0.1", server.port(), "crew"}, std::nullopt);
    if (!outcome.connection) {
        std::fprintf(stderr, "crew desk bench: %s\n", outcome.message.c_str());
        return 1;
    }
    auto& redis = *outcome.connection;
    bool ok = join(redis, "finish", "full") && join(redis, "backup", "times");
    const auto backup_lines = lines_of(backup.text());
    for (std::size_t k = 0; k < backup_lines.size(); ++k) {
        ok = ok && add(redis, "backup", k + 1, backup_lines[k]);
    }
    for (int c = 0; c < kChutes; ++c) {
        const std::string name = "chute" + std::to_string(c + 1);
        ok = ok && join(redis, name, "bibs");
        const auto lines =
            c == 0 ? std::vector<std::string>(
                         chute_lines.begin(),
                         chute_lines.begin() + static_cast<std::ptrdiff_t>(chute_race_lines))
                   : lines_of(chutes[static_cast<std::size_t>(c)].text());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            ok = ok && add(redis, name, k + 1, lines[k]);
        }
    }
    for (std::size_t k = 0; k < race_lines.size(); ++k) {
        ok = ok && add(redis, "finish", k + 1, race_lines[k]);
    }
    if (!ok) {
        std::fprintf(stderr, "crew desk bench: the streams could not be written\n");
        return 1;
    }

    talvorn::testing::TempDir dir;
    std::filesystem::current_path(dir.path());
    const auto page = dir.path() / "LIVE.TXT";
    talvorn::testing::RenameWatch renames(dir.path());
    talvorn::testing::SpawnedProgram desk(
        program, {"--crew", server.address("crew"), "--watch", "--merged", page.string()});
    if (!renames.wait_for_rename("LIVE.TXT", kLimit)) {
        desk.wait_for_message("\n\n", std::chrono::milliseconds(500));
        std::fprintf(stderr, "crew desk bench: no first page:\n%s\n", desk.messages().c_str());
        return 1;
    }
    while (places_in(page) < kRunners) {
        if (!renames.wait_for_rename("LIVE.TXT", kLimit)) {
            std::fprintf(stderr, "crew desk bench: the page never held the race\n");
            return 1;
        }
    }
    std::vector<double> latencies;
    std::size_t next = race_lines.size();
    std::size_t next_bib = chute_race_lines;
    for (int p = 0; p < presses; ++p) {
        if (next_bib < chute_lines.size()) {
            add(redis, "chute1", next_bib + 1, chute_lines[next_bib]);
            ++next_bib;
        }
        // A press's lines: up to and with its TIME line, whose reading
        // ("TIME SLOT 581 36:21.3") the page shows as "36 21.3".
        const auto start = Clock::now();
        std::string shown;
        while (next < all_lines.size()) {
            const std::string& line = all_lines[next];
            add(redis, "finish", next + 1, line);
            ++next;
            if (const auto at = line.find(" TIME SLOT "); at != std::string::npos) {
                shown = line.substr(line.size() - 7);
                shown[2] = ' ';
                break;
            }
        }
        while (talvorn::testing::read_bytes(page).find(shown) == std::string::npos) {
            desk.drain();
            if (!renames.wait_for_rename("LIVE.TXT", kLimit)) {
                std::fprintf(stderr, "crew desk bench: press %d (%s) never reached the page\n", p,
                             shown.c_str());
                return 1;
            }
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    desk.stop(SIGTERM);
    std::filesystem::current_path("/");
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double share) {
        return latencies[std::min(
            latencies.size() - 1,
            static_cast<std::size_t>(share * static_cast<double>(latencies.size())))];
    };
    std::printf("crew_desk_presses %zu\n", latencies.size());
    std::printf("crew_desk_lines_median_ms %.2f\n", at(0.5));
    std::printf("crew_desk_lines_p99_ms %.2f\n", at(0.99));
    std::printf("crew_desk_lines_max_ms %.2f\n", latencies.back());
    return 0;
}
