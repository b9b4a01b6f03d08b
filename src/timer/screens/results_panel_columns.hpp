// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/model/finish_records.hpp"

namespace talvorn::timer {

// Columns (1-based) of the results panel's two lists, lines kPanelFirstLine on.
// A times row is "PPP MM:SS.T" from column 60, its time from column 64; a bibs
// row is "PPP BBBB" from column 72, its bib from column 76.
inline constexpr int kTimesFirstColumn = 60;
inline constexpr int kTimesWidth = 11;
inline constexpr int kTimeColumn = kTimesFirstColumn + 4;
inline constexpr int kBibsFirstColumn = 72;
inline constexpr int kBibsWidth = 8;
inline constexpr int kBibColumn = kBibsFirstColumn + 4;

}  // namespace talvorn::timer
