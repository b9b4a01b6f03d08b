// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/click_regions.hpp"

namespace talvorn::timer {

// Tests a click against rectangles of the screen, button filter first and then the bounds.
// find_action walks the table in order, so where regions overlap the earlier one wins, and a click
// outside them all gives nullopt.
bool ClickRegion::contains(const ClickRecord& click) const {
    // Without this test, a record with no click could match a region whose filter is Any.
    if (click.state == ClickState::None) {
        return false;
    }
    if (button == ButtonFilter::Left && click.state != ClickState::Left) {
        return false;
    }
    if (button == ButtonFilter::Other && click.state != ClickState::Other) {
        return false;
    }
    return click.line >= first_line && click.line <= last_line && click.column >= first_column &&
           click.column <= last_column;
}

std::optional<int> find_action(std::span<const ClickRegion> regions, const ClickRecord& click) {
    for (const ClickRegion& region : regions) {
        if (region.contains(click)) {
            return region.action;
        }
    }
    return std::nullopt;
}

}  // namespace talvorn::timer
