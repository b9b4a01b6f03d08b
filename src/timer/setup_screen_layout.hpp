// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>

#include "screen/screen_description.hpp"
#include "timer/click_regions.hpp"

namespace talvorn::timer {

enum SetupAction : int {
    kSetupRaceName,
    kSetupFileSaveName,
    kSetupStartingBib,
    kSetupEndingBib,
    kSetupCurrentDirectory,
    kSetupDiskette,
    kSetupOk,
    kSetupQuit,
};

// The click table of the set-up screen, in the order the regions are tested.
// The button does not matter here.
inline constexpr std::array<ClickRegion, 8> kSetupRegions{{
    {15, 15, 27, 46, ButtonFilter::Any, kSetupRaceName},
    {16, 16, 27, 46, ButtonFilter::Any, kSetupFileSaveName},
    {15, 15, 71, 74, ButtonFilter::Any, kSetupStartingBib},
    {16, 16, 71, 74, ButtonFilter::Any, kSetupEndingBib},
    {17, 17, 27, 43, ButtonFilter::Any, kSetupCurrentDirectory},
    {17, 17, 45, 52, ButtonFilter::Any, kSetupDiskette},
    {19, 19, 50, 57, ButtonFilter::Any, kSetupOk},
    {19, 19, 21, 30, ButtonFilter::Any, kSetupQuit},
}};

// Every item of the set-up screen in drawing order: the box with its texts and
// the "^" marks, then the four fields, then the two location choices. The
// fields and choices stand over the marks, so they are drawn after them.
screen::ScreenDescription setup_screen_items();

inline constexpr std::size_t kSetupStaticItemCount = 39;
inline constexpr std::size_t kRaceNameItem = kSetupStaticItemCount;
inline constexpr std::size_t kFileSaveNameItem = kSetupStaticItemCount + 1;
inline constexpr std::size_t kStartingBibItem = kSetupStaticItemCount + 2;
inline constexpr std::size_t kEndingBibItem = kSetupStaticItemCount + 3;
inline constexpr std::size_t kCurrentDirectoryItem = kSetupStaticItemCount + 4;
inline constexpr std::size_t kDisketteItem = kSetupStaticItemCount + 5;
inline constexpr std::size_t kSetupItemCount = kSetupStaticItemCount + 6;

}  // namespace talvorn::timer
