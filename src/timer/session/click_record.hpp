// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace talvorn::timer {

enum class ClickState { None, Left, Other };

// The click record the loops keep: line and column are 1-based and keep their
// last values when a poll finds no mouse event.
struct ClickRecord {
    ClickState state = ClickState::None;
    int line = 1;
    int column = 1;
    std::int64_t stamp_us = 0;  // arrival of the press that made the click
};

}  // namespace talvorn::timer
