// SPDX-License-Identifier: GPL-3.0-or-later
// The finish-table operations as the timing screen calls them, each with the
// drawing of what it changed into the cell buffer.

#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "screen/cell_buffer.hpp"
#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/screens/finish_table_view.hpp"

namespace talvorn::bench {
namespace {

using timer::FinishTable;
using timer::kSlotCount;

constexpr timer::ClockReading kReading{12, 345};

// A new race over bibs 1 to 999: all three grid pages hold bibs.
FinishTable new_race() {
    FinishTable table;
    timer::reset_for_new_race(table, 1, 999);
    return table;
}

// Every slot holds a time and an unknown runner.
FinishTable full_race() {
    FinishTable table = new_race();
    for (int s = 1; s <= kSlotCount; ++s) {
        timer::record_finish_time(table, kReading);
    }
    timer::add_unknown_runners(table, 5);
    while (table.next_bib_slot <= kSlotCount) {
        timer::add_unknown_runners(table, 1);
    }
    return table;
}

void BM_RecordFinishTime(benchmark::State& state) {
    FinishTable table = new_race();
    screen::CellBuffer cells;
    for (auto _ : state) {
        if (table.next_time_slot > kSlotCount) {
            table.next_time_slot = 1;  // the old times stay: only the slot counter matters
        }
        timer::apply(timer::record_finish_time(table, kReading), table, cells);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_RecordFinishTime)->Apply(repeated_mean);

void BM_AssignBib(benchmark::State& state) {
    FinishTable table = new_race();
    screen::CellBuffer cells;
    int cell = 1;
    for (auto _ : state) {
        if (cell > timer::kCellsPerPage) {
            state.PauseTiming();
            table = new_race();
            cell = 1;
            state.ResumeTiming();
        }
        const timer::ScreenPosition at = timer::grid_cell_position(cell++);
        timer::apply(timer::assign_bib(table, at.line, at.column), table, cells);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_AssignBib)->Apply(repeated_mean);

// The heaviest correction: with all 999 slots filled, the top row of the
// panel is deleted (ten slots move up) and the freed slot is filled again.
void BM_DeleteTimeInAFullTable(benchmark::State& state) {
    FinishTable table = full_race();
    screen::CellBuffer cells;
    for (auto _ : state) {
        timer::apply(timer::delete_time(table, timer::kPanelFirstLine), table, cells);
        timer::apply(timer::record_finish_time(table, kReading), table, cells);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_DeleteTimeInAFullTable)->Apply(repeated_mean);

void BM_DeleteBibInAFullTable(benchmark::State& state) {
    FinishTable table = full_race();
    screen::CellBuffer cells;
    for (auto _ : state) {
        timer::apply(timer::delete_bib(table, timer::kPanelFirstLine), table, cells);
        timer::apply(timer::add_unknown_runners(table, 1), table, cells);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_DeleteBibInAFullTable)->Apply(repeated_mean);

void BM_ShowGridPage(benchmark::State& state) {
    FinishTable table = new_race();
    screen::CellBuffer cells;
    int page = 1;
    for (auto _ : state) {
        page = page % timer::kPageCount + 1;
        timer::apply(timer::show_grid_page(table, page), table, cells);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_ShowGridPage)->Apply(repeated_mean);

}  // namespace
}  // namespace talvorn::bench
