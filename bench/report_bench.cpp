// SPDX-License-Identifier: GPL-3.0-or-later
// The results report of a full race (999 finishes, four pages) through the
// real print module: to a text file, and to a PDF rendered with pango and
// cairo. The options dialog is answered by a scripted terminal.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench_support.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"
#include "platform/printer/system_printer.hpp"
#include "print/qel145wc.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"
#include "timer/files/results_report.hpp"

namespace talvorn::bench {
namespace {

// Times printing the results report from one full table, as text and as PDF. Each benchmark builds
// one ReportBench, whose terminal, screen services, printer and scratch directory are shared by
// its iterations. An iteration queues the clicks that answer the options dialog with timing
// paused, then print_once sends the table through a print module. The queueing has to come first,
// because the dialog takes its answers from that script. After the loop the output file must
// exist, or the benchmark is marked as failed.
timer::FinishTable full_race() {
    timer::FinishTable table;
    for (int s = 1; s <= timer::kSlotCount; ++s) {
        timer::FinishSlot& slot = table.slot(s);
        // In tenths of a second, 2.3 s apart: slot 1 gives 9023, kept as 15 minutes and 23 tenths;
        // slot 999 gives 31977, kept as 53 minutes and 177 tenths.
        const int tenths = 9000 + s * 23;
        slot.minutes = static_cast<std::uint8_t>(tenths / 600);
        slot.seconds_tenths = static_cast<std::uint16_t>(tenths % 600);
        slot.bib = static_cast<std::uint16_t>(s);
    }
    // One past the last slot in both columns: no time and no bib is outstanding.
    table.next_time_slot = timer::kSlotCount + 1;
    table.next_bib_slot = timer::kSlotCount + 1;
    return table;
}

// Members are built in declaration order, so the clock must stay above the terminal and the screen
// services constructed from it.
struct ReportBench {
    platform::ManualClock clock;
    screen::HeadlessTerminal terminal{clock};
    screen::ScreenServices screen{terminal, clock};
    platform::PosixFileSystem files;
    ScratchDirectory directory;
    std::unique_ptr<platform::PrinterRoutines> printer;
    timer::FinishTable table = full_race();

    ReportBench() {
        terminal.start();
        screen.set_mouse_support(true);
        screen::MouseHandle handle = 0;
        std::uint16_t buttons = 0;
        screen.init_mouse(handle, buttons);
        platform::PrinterEnvironment environment;
        environment.print_file = directory.path() / "report.pdf";
        printer = platform::make_system_printer(environment, {});
    }

    void print_once() {
        // Made anew for each print, so making it counts in the measured time.
        const auto module = print::make_print_module(screen, *printer, files, directory.path());
        timer::print_results_report(table, "XC Race        ", clock.today(), *module);
    }
};

void BM_ReportToTextFile999(benchmark::State& state) {
    ReportBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.terminal.click(9, 52).enter().click(20, 47);  // text file YES, its name, GO
        state.ResumeTiming();
        bench.print_once();
    }
    if (!std::filesystem::exists(bench.directory.path() / "GEREPORT.TXT")) {
        state.SkipWithError("no report file");
    }
}
BENCHMARK(BM_ReportToTextFile999)->Apply([](benchmark::internal::Benchmark* b) {
    single_shot_distribution(b, 100);
});

void BM_ReportToPdf999(benchmark::State& state) {
    ReportBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.terminal.click(20, 47);  // GO
        state.ResumeTiming();
        bench.print_once();
    }
    if (!std::filesystem::exists(bench.directory.path() / "report.pdf")) {
        state.SkipWithError("no PDF");
    }
}
BENCHMARK(BM_ReportToPdf999)->Apply([](benchmark::internal::Benchmark* b) {
    single_shot_distribution(b, 20);
});

}  // namespace
}  // namespace talvorn::bench
