// What the race journal adds to an operation: one line appended and synced
// (fdatasync) before the operation returns, and the replay at start-up.
//
// The journal goes to $TALVORN_BENCH_DIR, else the system's temporary
// directory: point it at the disk the timer's state directory is on.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/journal_store.hpp"
#include "timer/race_journal.hpp"

namespace {

namespace fs = std::filesystem;
using talvorn::platform::JournalStatus;
using talvorn::platform::JournalStore;

class BenchDirectory {
  public:
    BenchDirectory() {
        const char* chosen = std::getenv("TALVORN_BENCH_DIR");
        const fs::path base = chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path();
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = base / ("talvorn-journal-bench-" + std::to_string(stamp));
        fs::create_directories(path_);
    }
    ~BenchDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Median and 99th percentile of the samples, in microseconds.
void report_percentiles(benchmark::State& state, std::vector<double>& samples_us) {
    if (samples_us.empty()) {
        return;
    }
    std::sort(samples_us.begin(), samples_us.end());
    auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(q * static_cast<double>(samples_us.size() - 1));
        return samples_us[i];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = samples_us.back();
}

// One journal line appended and synced: the cost every change pays.
void BM_JournalAppendAndSync(benchmark::State& state) {
    BenchDirectory directory;
    JournalStore store(directory.path());
    if (store.start("TALVORN RACE JOURNAL 1\n", 0) != JournalStatus::Ok) {
        state.SkipWithError("cannot start a journal");
        return;
    }
    const std::string line = "2026-12-18T14:02:11.250 TIME 12:04.5\n";
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const JournalStatus status = store.append(line);
        const auto t1 = std::chrono::steady_clock::now();
        if (status != JournalStatus::Ok) {
            state.SkipWithError("append failed");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    report_percentiles(state, samples);
}
BENCHMARK(BM_JournalAppendAndSync)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// What the timing screen pays for a SPACE: formatting, the wall clock and the sync.
void BM_RaceJournalRecordTime(benchmark::State& state) {
    BenchDirectory directory;
    JournalStore store(directory.path());
    talvorn::platform::SystemClock clock;
    talvorn::timer::RaceJournal journal(store, clock);
    if (!journal.begin_race(talvorn::timer::RaceSettings{})) {
        state.SkipWithError("cannot start a journal");
        return;
    }
    std::vector<double> samples;
    int tenths = 0;
    for (auto _ : state) {
        const auto reading = talvorn::timer::reading_from_tenths(++tenths);
        const auto t0 = std::chrono::steady_clock::now();
        const bool written = journal.record_time(reading);
        const auto t1 = std::chrono::steady_clock::now();
        if (!written) {
            state.SkipWithError("record failed");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    report_percentiles(state, samples);
    journal.end_race();
}
BENCHMARK(BM_RaceJournalRecordTime)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Start-up with a full race to recover: 999 times and 999 bibs.
void BM_ReplayFullRace(benchmark::State& state) {
    std::string text = "TALVORN RACE JOURNAL 1\n";
    const std::string stamp = "2026-12-18T14:02:11.250 ";
    text += stamp +
            "SETTINGS RACE \"XC Race        \" FILE \"TALVORN.TXT    \" BIBS \"0001\" \"0999\" "
            "LOCATION CURRENT\n";
    text += stamp + "CLOCK START 00:00.0 1797602531250\n";
    for (int k = 1; k <= 999; ++k) {
        const int page = (k - 1) / 333 + 1;
        const int p = k - 333 * (page - 1);
        const int line = (p - 1) % 25 + 1;
        const int column = 4 * ((p - 1) / 25) + 1;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d.%d", (k * 7) / 600, ((k * 7) % 600) / 10,
                      (k * 7) % 10);
        text += stamp + "TIME " + time + "\n";
        text += stamp + "BIB 0000 AT " + std::to_string(line) + " " + std::to_string(column) +
                " PAGE " + std::to_string(page) + "\n";
    }
    for (auto _ : state) {
        auto race = talvorn::timer::replay_journal(text);
        benchmark::DoNotOptimize(race);
        if (!race || race->table.next_bib_slot != 1000) {
            state.SkipWithError("replay went wrong");
            return;
        }
    }
}
BENCHMARK(BM_ReplayFullRace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
