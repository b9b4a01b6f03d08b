// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>

#include "timer/mouse_poll.hpp"

namespace talvorn::timer {

enum class ButtonFilter { Any, Left, Other };

// A rectangle of screen cells (1-based, ends included) that a click may hit.
struct ClickRegion {
    int first_line;
    int last_line;
    int first_column;
    int last_column;
    ButtonFilter button;
    int action;  // the screen's own action number

    bool contains(const ClickRecord& click) const;
};

// The first region of an ordered table that the click hits.
std::optional<int> find_action(std::span<const ClickRegion> regions, const ClickRecord& click);

}  // namespace talvorn::timer
