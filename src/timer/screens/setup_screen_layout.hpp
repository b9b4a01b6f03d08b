// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "screen/screen_table.hpp"

namespace talvorn::timer {

// What a click on the set-up screen means; the button does not matter here.
enum class SetupTarget {
    RaceName,
    FileSaveName,
    StartingBib,
    EndingBib,
    CurrentDirectory,
    Diskette,
    Ok,
    Quit,
};

using SetupTable = screen::ScreenTable<SetupTarget>;

// Every item of the set-up screen in drawing order: the box with its texts, the
// "^" marks and the two buttons, then the four fields, then the two location
// choices. The fields and choices stand over the marks, so they are drawn after
// them. Each clickable row holds its own cells as its region.
SetupTable setup_screen_table();

// The rows before the first field: drawn once, never redrawn.
std::size_t setup_static_item_count(const SetupTable& table);

}  // namespace talvorn::timer
