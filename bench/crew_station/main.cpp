// SPDX-License-Identifier: GPL-3.0-or-later
// A crew station's publisher with a long archive: 90 days of three 400-runner
// races each in the state folder, and the unfinished race being sent to a
// redis-server of the bench's own. The publisher lists the whole archive at
// every round; what it keeps must not grow with it. Prints "name value" lines:
//   crew_station_archive_journals / _archive_mb   the archive
//   crew_station_rss_before_kb                     resident before the publisher
//   crew_station_rss_kb / _hwm_kb                  resident after 20 rounds, and its peak
//
//   talvorn_crew_station_bench [--days N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "crew/crew_address.hpp"
#include "crew/journal_shelf.hpp"
#include "crew/station_publisher.hpp"
#include "support/paths.hpp"
#include "support/redis_server.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRacesPerDay = 3;
constexpr int kRunners = 400;

long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::string(field).size());
        }
    }
    return -1;
}

// A journal's shape: a header, a boot line, a set-up, the clock, then a SPACE,
// its time and a bib per runner, lines as long as the timer's.
void write_journal(const fs::path& path, int race, bool zeros) {
    std::ofstream out(path, std::ios::binary);
    out << "TALVORN RACE JOURNAL 2\n";
    out << "BOOT 2026-10-" << (race % 28 + 1) << "T09:00:00 " << race * 1000003LL
        << " 3f2c9a1e-bench\n";
    out << "RACE bibs 1-" << kRunners << " name \"Bench race " << race << "\" distance 8000\n";
    out << "CLOCK START 1000000\n";
    for (int runner = 1; runner <= kRunners; ++runner) {
        const long long stamp = 1000000LL + runner * 900000LL;
        out << "ARRIVAL " << runner << " " << stamp << " 2026-10-01T09:" << runner % 60 << ":00\n";
        out << "TIME " << runner << " " << stamp / 100000 << " " << stamp << "\n";
        out << "BIB " << runner << " " << runner << " " << stamp + 400000 << "\n";
    }
    if (zeros) {
        out << std::string(64 * 1024, '\0');
    }
}

}  // namespace

int main(int argc, char** argv) {
    int days = 90;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--days") {
            days = std::atoi(argv[++i]);
        }
    }
    talvorn::testing::TempDir state;
    fs::create_directories(state.path() / "archive");
    const int journals = days * kRacesPerDay;
    for (int race = 1; race <= journals; ++race) {
        char name[64];
        std::snprintf(name, sizeof name, "race-%06d-20261001-090000.journal", race);
        write_journal(state.path() / "archive" / name, race, false);
    }
    write_journal(state.path() / "race-current.journal", journals + 1, true);
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(state.path() / "archive")) {
        bytes += entry.file_size();
    }

    talvorn::testing::RedisServer server;
    const auto parsed = talvorn::crew::parse_crew_address(server.address("bench"));
    const talvorn::crew::StationSettings settings{*parsed.address, "T1",
                                                  talvorn::crew::StationRole::Times};
    const long rss_before = status_kb("VmRSS:");
    talvorn::crew::JournalShelf shelf(state.path());
    talvorn::crew::PublisherOptions options;
    options.retry = std::chrono::milliseconds(20);
    talvorn::crew::StationPublisher publisher(settings, std::nullopt, shelf, journals + 1, options);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        const talvorn::crew::CrewStatus status = publisher.status();
        if (status.link == talvorn::crew::CrewLink::Connected && status.behind == 0 &&
            publisher.passes() >= 20) {
            break;
        }
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "the publisher did not get in step within a minute\n");
            return 1;
        }
        publisher.wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("crew_station_archive_journals %d\n", journals);
    std::printf("crew_station_archive_mb %.1f\n", static_cast<double>(bytes) / (1 << 20));
    std::printf("crew_station_rss_before_kb %ld\n", rss_before);
    std::printf("crew_station_rss_kb %ld\n", status_kb("VmRSS:"));
    std::printf("crew_station_rss_hwm_kb %ld\n", status_kb("VmHWM:"));
    return 0;
}
