// SPDX-License-Identifier: GPL-3.0-or-later
// What the race journal adds to an operation: one line appended and synced
// (fdatasync) before the operation returns, and the replay at start-up.
//
// The journal goes to $TALVORN_BENCH_DIR, else the system's temporary
// directory: point it at the disk the timer's state directory is on.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"
#include "platform/journal_store.hpp"
#include "timer/journal/journal_reading.hpp"
#include "timer/journal/race_journal.hpp"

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

// One journal line appended and synced: the cost every change pays. The
// journal's file is made in blocks of written zeros, so the line overwrites
// some of them in place and the sync carries no change of size.
void BM_JournalAppendAndSync(benchmark::State& state) {
    BenchDirectory directory;
    JournalStore store(directory.path());
    if (store.start("TALVORN RACE JOURNAL 1\n", 0) != JournalStatus::Ok) {
        state.SkipWithError("cannot start a journal");
        return;
    }
    const std::string line = "2026-12-18T14:02:11.250 TIME 12:04.5\n";
    for (auto _ : state) {
        if (store.append(line) != JournalStatus::Ok) {
            state.SkipWithError("append failed");
            return;
        }
    }
}
BENCHMARK(BM_JournalAppendAndSync)->Apply([](benchmark::internal::Benchmark* b) {
    talvorn::bench::single_shot_distribution(b, 500);
});

// A plain append: each write lengthens the file, so each fdatasync must also
// write the file's new size (the journal's blocks of zeros spare it that).
class PlainAppender {
  public:
    explicit PlainAppender(const fs::path& directory) {
        auto made = files_.create_temp(directory.string(), "plain.journal");
        handle_ = made.ok() ? made.value.handle : -1;
    }
    ~PlainAppender() {
        if (handle_ >= 0) {
            files_.close(handle_);
        }
    }
    bool append(const std::string& line) {
        if (handle_ < 0 ||
            files_.write_at(handle_, line.data(), line.size(), size_).value != line.size()) {
            return false;
        }
        size_ += line.size();
        return files_.data_sync(handle_).ok();
    }

  private:
    talvorn::platform::PosixFileSystem files_;
    talvorn::platform::FileHandle handle_ = -1;
    std::uint64_t size_ = 0;
};

double microseconds_of(const std::function<bool()>& operation, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = operation() && ok;
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// The journal's append against the plain one, one of each per repetition in
// turns (which goes first alternates), on the same disk: whatever else the
// machine does falls on both alike. The two times are the counters
// journal_us and plain_us, whose median and p99 run-all reads.
void BM_JournalAgainstPlainAppend(benchmark::State& state) {
    static BenchDirectory directory;
    static JournalStore store(directory.path() / "journal");
    static PlainAppender plain(directory.path());
    static bool started = false;
    static long long turn = 0;
    if (!started) {
        fs::create_directories(directory.path() / "journal");
        const std::string header = "TALVORN RACE JOURNAL 1\n";
        started = store.start(header, 0) == JournalStatus::Ok && plain.append(header);
    }
    if (!started) {
        state.SkipWithError("cannot start the two files");
        return;
    }
    const std::string line = "2026-12-18T14:02:11.250 TIME 12:04.5\n";
    bool ok = true;
    double journal_us = 0;
    double plain_us = 0;
    for (auto _ : state) {
        auto journal = [&] { return store.append(line) == JournalStatus::Ok; };
        auto grown = [&] { return plain.append(line); };
        if (++turn % 2 == 0) {
            journal_us = microseconds_of(journal, ok);
            plain_us = microseconds_of(grown, ok);
        } else {
            plain_us = microseconds_of(grown, ok);
            journal_us = microseconds_of(journal, ok);
        }
    }
    if (!ok) {
        state.SkipWithError("append failed");
        return;
    }
    state.counters["journal_us"] = journal_us;
    state.counters["plain_us"] = plain_us;
}
BENCHMARK(BM_JournalAgainstPlainAppend)->Apply([](benchmark::internal::Benchmark* b) {
    talvorn::bench::single_shot_distribution(b, 1000);
});

// What the timing screen pays for a SPACE: formatting and the sync (its arrival
// line, written by the input reader, costs one more).
void BM_RaceJournalRecordTime(benchmark::State& state) {
    BenchDirectory directory;
    JournalStore store(directory.path());
    talvorn::platform::SystemClock clock;
    using namespace talvorn::timer;
    RaceJournal journal(store, clock, "bench");
    if (!journal.write(RaceChange{NewRace{RaceSettings{}}, clock.monotonic_us(), 0})) {
        state.SkipWithError("cannot start a journal");
        return;
    }
    int tenths = 0;
    for (auto _ : state) {
        ++tenths;
        const RaceChange change{
            RecordTime{reading_from_tenths(tenths), RecordTime::Outcome::Recorded, tenths},
            clock.monotonic_us(), clock.wall_clock_ms()};
        if (!journal.write(change)) {
            state.SkipWithError("record failed");
            return;
        }
    }
}
BENCHMARK(BM_RaceJournalRecordTime)->Apply([](benchmark::internal::Benchmark* b) {
    talvorn::bench::single_shot_distribution(b, 500);
});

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
