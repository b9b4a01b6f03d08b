// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a full race: 999 finishes to the results file on the real file
// system, with and without the control file to update, against a plain
// write of the same bytes.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.hpp"
#include "platform/drive_a.hpp"
#include "platform/file_system.hpp"
#include "platform/keyed_file.hpp"
#include "platform/line_sequential_file.hpp"
#include "timer/files/control_record.hpp"
#include "timer/files/results_file.hpp"
#include "timer/files/save_results.hpp"
#include "timer/model/race_clock.hpp"

namespace talvorn::bench {
namespace {

timer::FinishTable full_table() {
    timer::FinishTable table;
    for (int s = 1; s <= timer::kSlotCount; ++s) {
        timer::FinishSlot& slot = table.slot(s);
        const int tenths = 6000 + s * 17;
        slot.minutes = static_cast<std::uint8_t>(tenths / timer::kTenthsPerMinute);
        slot.seconds_tenths = static_cast<std::uint16_t>(tenths % timer::kTenthsPerMinute);
        slot.bib = static_cast<std::uint16_t>(s);
        slot.cell = static_cast<std::uint16_t>(s);
    }
    table.next_time_slot = timer::kSlotCount + 1;
    table.next_bib_slot = timer::kSlotCount + 1;
    return table;
}

// A control file of a few records, the "I1" one among them.
void write_control_file(platform::FileSystem& fs, const std::filesystem::path& path) {
    std::string bytes;
    for (const char* key : {"A0", "I1", "Z9"}) {
        const auto record = platform::blank_keyed_record(key);
        bytes.append(record.data(), record.size());
    }
    platform::replace_file(fs, path, bytes);
}

void BM_SaveResults999(benchmark::State& state) {
    const bool with_control_file = state.range(0) != 0;
    ScratchDirectory directory;
    platform::PosixFileSystem fs;
    if (with_control_file) {
        write_control_file(fs, directory.path() / timer::kControlFileName);
    }
    const timer::FinishTable table = full_table();
    const timer::RaceSettings settings;
    for (auto _ : state) {
        const timer::SaveOutcome outcome = timer::save_results(
            table, settings, timer::SaveMode::Silent, fs, platform::DriveA{}, directory.path());
        if (!outcome.succeeded() ||
            (with_control_file && outcome.control.result != timer::ControlUpdate::Updated)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveResults999)->Arg(0)->Arg(1)->Apply([](benchmark::internal::Benchmark* b) {
    single_shot_distribution(b, 200);
});

// The floor: the same 999 lines written to a new file with one write and a
// close, without the sync and the rename that make the save safe.
void BM_PlainWrite999(benchmark::State& state) {
    ScratchDirectory directory;
    platform::PosixFileSystem fs;
    std::string bytes;
    for (const std::string& line : timer::results_lines(full_table())) {
        bytes += platform::line_sequential_record(line);
    }
    for (auto _ : state) {
        auto file = fs.create_temp(directory.path().string(), "PLAIN.TXT");
        if (!file.ok()) {
            state.SkipWithError("cannot create a file");
            break;
        }
        fs.write(file.value.handle, bytes.data(), bytes.size());
        fs.close(file.value.handle);
        state.PauseTiming();
        fs.unlink(file.value.path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainWrite999)->Apply([](benchmark::internal::Benchmark* b) {
    single_shot_distribution(b, 200);
});

}  // namespace
}  // namespace talvorn::bench
