// SPDX-License-Identifier: GPL-3.0-or-later
// Whole races replayed through the clock and the finish table: for each
// finisher of a real race log, the clock is brought to the logged time, SPACE
// records it and the bib is clicked where the grid draws it.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "screen/cell_buffer.hpp"
#include "support/paths.hpp"
#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/model/text_forms.hpp"
#include "timer/screens/finish_table_view.hpp"

namespace talvorn::timer {
namespace {

struct LoggedFinish {
    int bib = 0;
    int seconds = 0;  // since the start
};

// One finisher a line: bib, a tab, then m:ss or h:mm:ss.
std::vector<LoggedFinish> read_log(const std::string& name) {
    std::ifstream in(testing::fixtures_dir() / "races" / name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<LoggedFinish> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const std::size_t tab = line.find('\t');
        LoggedFinish finish;
        finish.bib = std::stoi(line.substr(0, tab));
        int total = 0;
        std::size_t from = tab + 1;
        while (from <= line.size()) {
            const std::size_t colon = line.find(':', from);
            const std::size_t end = colon == std::string::npos ? line.size() : colon;
            total = total * 60 + std::stoi(line.substr(from, end - from));
            from = end + 1;
        }
        finish.seconds = total;
        out.push_back(finish);
    }
    return out;
}

// The results file line the finish should give: bib, five blanks, minutes, a blank, seconds.
std::string expected_line(const LoggedFinish& f) {
    return bib_digits(f.bib) + "     " + minutes_form(f.seconds / 60) + " " +
           seconds_form(f.seconds % 60 * 10);
}

std::string slot_line(const FinishSlot& s) {
    return bib_digits(s.bib) + "     " + minutes_form(s.minutes) + " " +
           seconds_form(s.seconds_tenths);
}

// Sets a stopped clock to a whole-second reading under an hour by clicking its
// digits with the left button, as an operator would.
void set_by_digits(RaceClock& race, int seconds) {
    const int target[4] = {seconds / 600, seconds / 60 % 10, seconds % 60 / 10, seconds % 10};
    const int columns[4] = {68, 69, 71, 72};
    for (int d = 0; d < 4; ++d) {
        for (int clicks = 0;; ++clicks) {
            const ClockReading r = race.read();
            const int shown[4] = {r.minutes / 10, r.minutes % 10, r.seconds_tenths / 100,
                                  r.seconds_tenths / 10 % 10};
            if (shown[d] == target[d]) {
                break;
            }
            ASSERT_LT(clicks, 10) << "digit " << d << " never reached " << target[d];
            race.adjust_digit(columns[d], ClickButton::Left);
        }
    }
}

enum class ClockMode { Running, Digits };

struct ReplayCase {
    const char* log;
    ClockMode mode;
    std::size_t finishers;
    const char* last_time_row;  // times column, last row
    const char* last_bib_row;   // bibs column, last row
};

class RaceReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(RaceReplay, EverySlotMatchesTheLog) {
    const ReplayCase& c = GetParam();
    const std::vector<LoggedFinish> log = read_log(c.log);
    ASSERT_EQ(log.size(), c.finishers);

    platform::ManualClock clock(11LL * 360000);
    RaceClock race(clock);
    FinishTable table;
    reset_for_new_race(table, 1, 333);
    screen::CellBuffer cells;
    draw_grid_page(table, cells);

    const std::int64_t gun = clock.monotonic_us();
    if (c.mode == ClockMode::Running) {
        race.start();
    }
    for (std::size_t i = 0; i < log.size(); ++i) {
        const LoggedFinish& f = log[i];
        if (c.mode == ClockMode::Running) {
            // SPACE arrives a little after the logged second: still that tenth.
            const std::int64_t stamp = gun + f.seconds * 1'000'000LL + 37'000;
            clock.advance_us(stamp - clock.monotonic_us());
            race.advance();
            ASSERT_EQ(race.reading_at(stamp), race.read());
        } else {
            ASSERT_NO_FATAL_FAILURE(set_by_digits(race, f.seconds));
            ASSERT_EQ(race.read().tenths(), f.seconds * 10);
        }
        apply(record_finish_time(table, race.read()), table, cells);

        const int k = f.bib;  // the grid holds bib k in cell k for the range 1 to 333
        ASSERT_EQ(grid_page_of(k), table.grid_page);
        const ScreenPosition where = grid_cell_position(k);
        const int column = where.column + static_cast<int>(i % kGridCellWidth);
        ASSERT_EQ(cells.at(where.line - 1, where.column - 1 + 3).character, '0' + f.bib % 10)
            << "bib " << f.bib << " is not drawn where its cell is";
        const TableEffects effects = assign_bib(table, where.line, column);
        ASSERT_TRUE(effects.bibs_column) << "bib " << f.bib;
        apply(effects, table, cells);
        ASSERT_EQ(cells.at(where.line - 1, where.column - 1).attribute, screen::kWhiteOnWhite);
    }

    EXPECT_EQ(table.next_time_slot, static_cast<int>(log.size()) + 1);
    EXPECT_EQ(table.next_bib_slot, static_cast<int>(log.size()) + 1);
    EXPECT_EQ(last_filled_slot(table), static_cast<int>(log.size()));
    for (std::size_t i = 0; i < log.size(); ++i) {
        const FinishSlot& s = table.slot(static_cast<int>(i) + 1);
        EXPECT_EQ(slot_line(s), expected_line(log[i])) << "place " << i + 1;
        EXPECT_EQ(s.cell, log[i].bib) << "place " << i + 1;
    }
    EXPECT_TRUE(table.slot(static_cast<int>(log.size()) + 1).is_empty());
    EXPECT_EQ(cells.line_text(20).substr(59, 11), c.last_time_row);
    EXPECT_EQ(cells.line_text(20).substr(71, 8), c.last_bib_row);
}

INSTANTIATE_TEST_SUITE_P(
    RealRaces, RaceReplay,
    ::testing::Values(
        ReplayCase{"giffordtown-2025.tsv", ClockMode::Running, 159, "159 35:27.0", "159  167"},
        ReplayCase{"giffordtown-2025.tsv", ClockMode::Digits, 159, "159 35:27.0", "159  167"},
        ReplayCase{"cupar-5-2026.tsv", ClockMode::Running, 199, "199 63:05.0", "199   64"}),
    [](const ::testing::TestParamInfo<ReplayCase>& param_info) {
        std::string name = param_info.param.log;
        name = name.substr(0, name.find('-'));
        return name + (param_info.param.mode == ClockMode::Running ? "Running" : "Digits");
    });

}  // namespace
}  // namespace talvorn::timer
