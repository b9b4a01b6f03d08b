// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "support/headless_session.hpp"
#include "support/region_walk.hpp"
#include "timer/screens/setup_screen_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;
using screen::HeadlessTerminal;
using timer::SetupTarget;

// What each target needs before its click can act, and what it shows on the
// screen where its region is (the settings a new program starts with).
struct Probe {
    std::function<void(HeadlessTerminal&)> before;
    std::string shown;
};

Probe probe_for(SetupTarget target) {
    const auto nothing = [](HeadlessTerminal&) {};
    switch (target) {
        case SetupTarget::RaceName:
            return {nothing, "XC Race" + std::string(13, ' ')};
        case SetupTarget::FileSaveName:
            return {nothing, "TALVORN.TXT" + std::string(9, ' ')};
        case SetupTarget::StartingBib:
            return {nothing, "0001"};
        case SetupTarget::EndingBib:
            return {nothing, "0333"};
        case SetupTarget::CurrentDirectory:
            // The current directory is chosen already: choose the diskette first.
            return {[](HeadlessTerminal& t) { t.click(17, 45); }, "Current Directory"};
        case SetupTarget::Diskette:
            return {nothing, "Diskette"};
        case SetupTarget::Ok:
            return {nothing, " * OK * "};
        case SetupTarget::Quit:
            return {nothing, " * QUIT * "};
    }
    ADD_FAILURE() << "no probe for a target";
    return {nothing, ""};
}

// The screen the program last presented after the probe's steps and a click (or none).
CellBuffer screen_after(const Probe& probe, const Cell* click) {
    HeadlessSession session;
    probe.before(session.terminal);
    if (click != nullptr) {
        session.terminal.click(click->line, click->column);
    }
    session.run();
    return session.terminal.screen();
}

bool on_the_screen(const Cell& at) {
    return at.line >= 1 && at.line <= screen::kScreenLines && at.column >= 1 &&
           at.column <= screen::kScreenColumns;
}

// Walks the set-up screen's table: every clickable row shows its own text in
// its region on the real screen, a click on each corner of the region acts,
// and a click just outside it (on no other target) does nothing.
TEST(SetupScreenTable, EveryRegionIsWhatTheScreenShowsAndActsAtItsCornersOnly) {
    const timer::SetupTable table = timer::setup_screen_table();
    std::map<SetupTarget, int> regions;
    for (const timer::SetupTable::Row& row : table.rows()) {
        if (!row.click) {
            continue;
        }
        const screen::Region& r = *row.click;
        ++regions[*row.name];
        const Probe probe = probe_for(*row.name);
        SCOPED_TRACE(probe.shown);
        const CellBuffer unclicked = screen_after(probe, nullptr);
        EXPECT_EQ(shown_in(unclicked, r, r.first_line), probe.shown);
        EXPECT_EQ(r.last_line, r.first_line);
        for (const Cell& at : corners_of(r)) {
            EXPECT_NE(screen_after(probe, &at), unclicked)
                << "corner " << at.line << "," << at.column << " did nothing";
        }
        for (const Cell& at : just_outside(r)) {
            if (!on_the_screen(at) || table.target_at(at.line, at.column)) {
                continue;
            }
            EXPECT_EQ(screen_after(probe, &at), unclicked)
                << "beside at " << at.line << "," << at.column << " acted";
        }
    }
    const std::map<SetupTarget, int> expected{
        {SetupTarget::RaceName, 1},
        {SetupTarget::FileSaveName, 1},
        {SetupTarget::StartingBib, 1},
        {SetupTarget::EndingBib, 1},
        {SetupTarget::CurrentDirectory, 1},
        {SetupTarget::Diskette, 1},
        {SetupTarget::Ok, 1},
        {SetupTarget::Quit, 1},
    };
    EXPECT_EQ(regions, expected);
}

}  // namespace
}  // namespace talvorn::testing
