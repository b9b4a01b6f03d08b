// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "screen/screen_description.hpp"
#include "timer/click_regions.hpp"

namespace talvorn::timer {

enum TimingAction : int {
    kStartClock,
    kStopClock,
    kAdjustMinutes,
    kAdjustSeconds,
    kGridCell,
    kUnknownRunners,
    kPageUp,
    kExit,
    kSave,
    kRestart,
    kPrint,
    kPageDown,
    kDeleteTime,
    kDeleteBib,
    kPickBib,
};

// The click table of the timing screen, in the order the regions are tested.
inline constexpr std::array<ClickRegion, 16> kTimingRegions{{
    {6, 6, 66, 70, ButtonFilter::Any, kStartClock},
    {6, 6, 72, 75, ButtonFilter::Any, kStopClock},
    {4, 4, 68, 69, ButtonFilter::Any, kAdjustMinutes},
    {4, 4, 71, 72, ButtonFilter::Any, kAdjustSeconds},
    {1, 25, 1, 52, ButtonFilter::Any, kGridCell},
    {1, 8, 53, 56, ButtonFilter::Any, kGridCell},
    {19, 23, 54, 58, ButtonFilter::Any, kUnknownRunners},
    {24, 24, 54, 58, ButtonFilter::Any, kPageUp},
    {25, 25, 71, 78, ButtonFilter::Any, kExit},
    {24, 24, 62, 67, ButtonFilter::Any, kSave},
    {24, 24, 71, 78, ButtonFilter::Any, kRestart},
    {25, 25, 61, 67, ButtonFilter::Any, kPrint},
    {25, 25, 54, 58, ButtonFilter::Any, kPageDown},
    {12, 21, 64, 70, ButtonFilter::Other, kDeleteTime},
    {12, 21, 76, 79, ButtonFilter::Other, kDeleteBib},
    {12, 21, 76, 79, ButtonFilter::Left, kPickBib},
}};

// The static items of the timing screen, in drawing order; the last two are
// the clock's minutes and seconds fields.
screen::ScreenDescription timing_screen_items();
inline constexpr std::size_t kClockMinutesItem = 32;
inline constexpr std::size_t kClockSecondsItem = 33;

}  // namespace talvorn::timer
