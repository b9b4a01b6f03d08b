// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/timing_screen_layout.hpp"

#include <string>

#include "screen/attribute.hpp"
#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/screens/results_panel_columns.hpp"

namespace talvorn::timer {

namespace {

using screen::Region;

// Lays out the timing screen and works out what a click on it means. The table is filled from back
// to front: clock box, results panel, buttons, and last the clock digits over their marks. A click
// is tested against the bib grid first and then against the regions of the table, after which the
// mouse button can still rule it out. The regions sit beside the texts they belong to, so moving a
// row means keeping both in step.
void add_button_row(TimingTable& table, int line, int column, const char* text,
                    screen::Attribute attribute, TimingTarget target, int region_width) {
    // The last column is inclusive and the region may be wider than the text: "Unk1" at column 54
    // with width 5 answers on columns 54 to 58.
    table.add_target(screen::text_item(line, column, text, attribute), target,
                     Region{line, line, column, column + region_width - 1});
}

// One line of the results panel: the frame, the place columns and the two
// lists, each list's value cells clickable.
void add_panel_line(TimingTable& table, int line) {
    using namespace screen;
    // The width must not be negative, as the cast would turn it into a huge length.
    const auto blank = [](int width) { return std::string(static_cast<std::size_t>(width), ' '); };
    table.add(text_item(line, kTimesFirstColumn - 1, "│" + blank(4), kWhiteOnGreen));
    // The first column past the times list, less the column where the values start, so the
    // clickable part ends with the list.
    const int time_width = kTimesFirstColumn + kTimesWidth - kTimeColumn;
    table.add_target(text_item(line, kTimeColumn, blank(time_width), kWhiteOnGreen),
                     TimingTarget::TimesColumn);
    // Fills the gap up to the bib values without a target, so a click between the two lists means
    // nothing.
    table.add(text_item(line, kTimeColumn + time_width,
                        blank(kBibColumn - kTimeColumn - time_width), kWhiteOnGreen));
    // Worked out like the time width; the closing frame bar then goes into the first column after
    // it.
    const int bib_width = kBibsFirstColumn + kBibsWidth - kBibColumn;
    table.add_target(text_item(line, kBibColumn, blank(bib_width), kWhiteOnGreen),
                     TimingTarget::BibsColumn);
    table.add(text_item(line, kBibColumn + bib_width, "│", kWhiteOnGreen));
}

}  // namespace

TimingTable timing_screen_table() {
    using namespace screen;
    TimingTable table;
    table.add(text_item(2, 65, "┌──────────┐", kDarkGreyOnGreen));
    table.add(text_item(3, 65, "│   Clock  │", kDarkGreyOnGreen));
    // The marks fall on columns 68 and 69, 71 and 72, and 74; the digits are added at the end of
    // the table so that they are drawn over them.
    table.add(text_item(kClockLine, 65, "│  ^^:^^.^ │", kDarkGreyOnGreen));
    table.add(text_item(5, 65, "├─────┬────┤", kDarkGreyOnGreen));
    table.add(text_item(6, 65, "│", kDarkGreyOnGreen));
    // START takes columns 66 to 70 and STOP 72 to 75; the bars at 65, 71 and 76 are separate rows
    // and do not react.
    table.add_target(text_item(6, 66, "START", kDarkGreyOnGreen), TimingTarget::StartClock);
    table.add(text_item(6, 71, "│", kDarkGreyOnGreen));
    table.add_target(text_item(6, 72, "STOP", kDarkGreyOnGreen), TimingTarget::StopClock);
    table.add(text_item(6, 76, "│", kDarkGreyOnGreen));
    table.add(text_item(7, 65, "└─────┴────┘", kDarkGreyOnGreen));
    table.add(text_item(9, 59, "┌────────────────────┐", kWhiteOnGreen));
    table.add(text_item(10, 59, "│      RESULTS       │", kWhiteOnGreen));
    table.add(text_item(11, 59, "│     Times   BIB #s │", kWhiteOnGreen));
    for (int r = 0; r < kPanelRows; ++r) {
        add_panel_line(table, kPanelFirstLine + r);
    }
    for (int n = 1; n <= kUnknownRows; ++n) {
        // All these rows share one target, so the line of the click is what tells them apart. The
        // temporary string lives until the call returns, which keeps its c_str pointer valid.
        add_button_row(table, unknown_line(n), 54, ("Unk" + std::to_string(n)).c_str(),
                       kGreyOnBlack, TimingTarget::UnknownRunners, 5);
    }
    table.add(text_item(22, 59, "│(rt-del,left-chg #s)│", kWhiteOnGreen));
    table.add(text_item(23, 59, "└────────────────────┘", kWhiteOnGreen));
    add_button_row(table, 24, 54, "PgUp", kBlackOnLightRed, TimingTarget::PageUp, 5);
    table.add_target(text_item(24, 62, "*Save*", kBlackOnLightRed), TimingTarget::Save);
    add_button_row(table, 24, 71, "Restart", kDarkGreyOnGreen, TimingTarget::Restart, 8);
    add_button_row(table, 25, 54, "PgDn", kBlackOnLightRed, TimingTarget::PageDown, 5);
    table.add_target(text_item(25, 61, "*Print*", kGreyOnBlack), TimingTarget::Print);
    // ESC-EXIT has no colour of its own: the screen's default light grey on black.
    table.add_target(text_item(25, 71, "ESC-EXIT", kGreyOnBlack), TimingTarget::Exit);
    // Only the digits a click can set: the tenth is shown, never clicked.
    table.add_target(
        text_item(kClockLine, kClockMinutesTensColumn, "00", kBlackOnLightRed),
        TimingTarget::ClockMinutes,
        Region{kClockLine, kClockLine, kClockMinutesTensColumn, kClockMinutesUnitsColumn});
    table.add_target(
        text_item(kClockLine, kClockSecondsTensColumn, "00.0", kBlackOnLightRed),
        TimingTarget::ClockSeconds,
        Region{kClockLine, kClockLine, kClockSecondsTensColumn, kClockSecondsUnitsColumn});
    return table;
}

screen::ScreenDescription timing_screen_items() {
    // The table is a temporary here; returning the items by value lets them outlive it.
    return timing_screen_table().items();
}

std::optional<TimingTarget> timing_target_at(const TimingTable& table, const ClickRecord& click) {
    if (click.state == ClickState::None) {
        return std::nullopt;
    }
    // The grid draws and hits its cells through one function of its own.
    if (in_grid_region(click.line, click.column)) {
        // The whole grid region gives this target, empty cells included; grid_click_change later
        // drops a click that hits no bib.
        return TimingTarget::GridCell;
    }
    // Empty when no region is hit. An empty optional never equals TimesColumn, so a miss passes
    // the button test and is returned as it is.
    const std::optional<TimingTarget> target = table.target_at(click.line, click.column);
    // A left click on a time changes nothing.
    if (target == TimingTarget::TimesColumn && click.state != ClickState::Other) {
        // BibsColumn is not filtered here, because both buttons have a meaning there and the
        // dispatcher chooses between them.
        return std::nullopt;
    }
    return target;
}

}  // namespace talvorn::timer
