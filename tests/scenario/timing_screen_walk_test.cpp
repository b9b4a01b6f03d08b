// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "screen/cp437.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "support/region_walk.hpp"
#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/screens/timing_screen_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;
using screen::HeadlessTerminal;
using timer::TimingTarget;

constexpr int kLeft = 1;
constexpr int kRight = 3;

// Ten finishes, each with its bib: both result lists full.
void ten_finishes(HeadlessTerminal& terminal, bool with_bibs) {
    terminal.click(6, 66);
    for (int bib = 1; bib <= timer::kPanelRows; ++bib) {
        terminal.advance_hundredths(10).space();
        if (with_bibs) {
            const timer::ScreenPosition at = timer::grid_cell_position(bib);
            terminal.click(at.line, at.column);
        }
    }
}

// What each target needs before its click can act, the button it is clicked
// with, and what it shows on the screen where its region is.
struct Probe {
    std::function<void(HeadlessTerminal&)> before;
    int button;
    std::function<std::string(int line)> shown;
};

Probe probe_for(TimingTarget target) {
    const auto nothing = [](HeadlessTerminal&) {};
    const auto text = [](std::string s) { return [s](int) { return s; }; };
    switch (target) {
        case TimingTarget::StartClock:
            return {nothing, kLeft, text("START")};
        case TimingTarget::StopClock:
            return {[](HeadlessTerminal& t) { t.click(6, 66); }, kLeft, text("STOP")};
        case TimingTarget::ClockMinutes:
            return {nothing, kLeft, text("00")};
        case TimingTarget::ClockSeconds:
            // The tenth is shown but never set by a click.
            return {nothing, kLeft, text("00")};
        case TimingTarget::UnknownRunners:
            return {[](HeadlessTerminal& t) {
                        t.click(6, 66);
                        for (int n = 0; n < 5; ++n) {
                            t.advance_hundredths(10).space();
                        }
                    },
                    kLeft, [](int line) { return "Unk" + std::to_string(line - 18) + " "; }};
        case TimingTarget::PageUp:
            return {[](HeadlessTerminal& t) { t.click(25, 54); }, kLeft, text("PgUp ")};
        case TimingTarget::PageDown:
            return {nothing, kLeft, text("PgDn ")};
        case TimingTarget::Save:
            return {nothing, kLeft, text("*Save*")};
        case TimingTarget::Print:
            return {nothing, kLeft, text("*Print*")};
        case TimingTarget::Restart:
            return {nothing, kLeft, text("Restart ")};
        case TimingTarget::Exit:
            return {nothing, kLeft, text("ESC-EXIT")};
        case TimingTarget::TimesColumn:
            return {[](HeadlessTerminal& t) { ten_finishes(t, false); }, kRight,
                    [](int line) {
                        // A finish every tenth: 00:00.1 on the first line, 00:01.0 on the last.
                        const int tenths = line - timer::kPanelFirstLine + 1;
                        return "00:0" + std::to_string(tenths / 10) + "." +
                               std::to_string(tenths % 10);
                    }};
        case TimingTarget::BibsColumn:
            return {[](HeadlessTerminal& t) { ten_finishes(t, true); }, kLeft,
                    [](int line) {
                        const int bib = line - timer::kPanelFirstLine + 1;
                        const std::string digits = std::to_string(bib);
                        return std::string(4 - digits.size(), ' ') + digits;
                    }};
        case TimingTarget::GridCell:
            break;
    }
    ADD_FAILURE() << "no probe for a target";
    return {nothing, kLeft, text("")};
}

// The screen the program last presented after the probe's steps, a click (or
// none) and a tenth of a second.
CellBuffer screen_after(const Probe& probe, const Cell* click, int button) {
    HeadlessSession session;
    begin_race(session.terminal);
    probe.before(session.terminal);
    if (click != nullptr) {
        session.terminal.click(click->line, click->column, button);
    }
    session.terminal.advance_hundredths(10);
    session.run();
    return session.terminal.screen();
}

// What the screen shows once the probe's steps are done.
CellBuffer screen_before(const Probe& probe) {
    HeadlessSession session;
    begin_race(session.terminal);
    probe.before(session.terminal);
    session.run();
    return session.terminal.screen();
}

bool on_the_screen(const Cell& at) {
    return at.line >= 1 && at.line <= screen::kScreenLines && at.column >= 1 &&
           at.column <= screen::kScreenColumns;
}

bool on_another_target(const timer::TimingTable& table, const Cell& at, int button) {
    const timer::ClickRecord click{
        button == kLeft ? timer::ClickState::Left : timer::ClickState::Other, at.line, at.column};
    return timer::timing_target_at(table, click).has_value();
}

// Walks the timing screen's table: every clickable row shows its own text in
// its region on the real screen, a click on each corner of the region acts,
// and a click just outside it (on no other target) does nothing.
TEST(TimingScreenTable, EveryRegionIsWhatTheScreenShowsAndActsAtItsCornersOnly) {
    const timer::TimingTable table = timer::timing_screen_table();
    std::map<TimingTarget, int> regions;
    for (const timer::TimingTable::Row& row : table.rows()) {
        if (!row.click) {
            continue;
        }
        const screen::Region& r = *row.click;
        ++regions[*row.name];
        const Probe probe = probe_for(*row.name);
        SCOPED_TRACE(row.item.value + " at line " + std::to_string(r.first_line));
        const CellBuffer before = screen_before(probe);
        for (int line = r.first_line; line <= r.last_line; ++line) {
            EXPECT_EQ(shown_in(before, r, line), probe.shown(line));
        }
        const CellBuffer unclicked = screen_after(probe, nullptr, probe.button);
        for (const Cell& at : corners_of(r)) {
            EXPECT_NE(screen_after(probe, &at, probe.button), unclicked)
                << "corner " << at.line << "," << at.column << " did nothing";
        }
        for (const Cell& at : just_outside(r)) {
            if (!on_the_screen(at) || on_another_target(table, at, probe.button)) {
                continue;
            }
            EXPECT_EQ(screen_after(probe, &at, probe.button), unclicked)
                << "beside at " << at.line << "," << at.column << " acted";
        }
    }
    const std::map<TimingTarget, int> expected{
        {TimingTarget::StartClock, 1},
        {TimingTarget::StopClock, 1},
        {TimingTarget::ClockMinutes, 1},
        {TimingTarget::ClockSeconds, 1},
        {TimingTarget::UnknownRunners, 5},
        {TimingTarget::PageUp, 1},
        {TimingTarget::PageDown, 1},
        {TimingTarget::Save, 1},
        {TimingTarget::Print, 1},
        {TimingTarget::Restart, 1},
        {TimingTarget::Exit, 1},
        {TimingTarget::TimesColumn, timer::kPanelRows},
        {TimingTarget::BibsColumn, timer::kPanelRows},
    };
    EXPECT_EQ(regions, expected);
}

// The other button on a bib deletes it rather than picking it: the same region,
// another action.
TEST(TimingScreenTable, TheOtherButtonOnTheBibsDeletesAndTheLeftOnTheTimesDoesNothing) {
    const Probe bibs = probe_for(TimingTarget::BibsColumn);
    const Cell bib{timer::kPanelFirstLine, 76};
    const CellBuffer unclicked = screen_after(bibs, nullptr, kLeft);
    const CellBuffer picked = screen_after(bibs, &bib, kLeft);
    const CellBuffer deleted = screen_after(bibs, &bib, kRight);
    EXPECT_NE(picked, unclicked);
    EXPECT_NE(deleted, unclicked);
    EXPECT_NE(deleted, picked);
    const Probe times = probe_for(TimingTarget::TimesColumn);
    const Cell time{timer::kPanelFirstLine, 64};
    EXPECT_EQ(screen_after(times, &time, kLeft), screen_after(times, nullptr, kLeft));
}

}  // namespace
}  // namespace talvorn::testing
