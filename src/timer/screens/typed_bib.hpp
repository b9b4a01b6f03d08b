// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/cell_buffer.hpp"
#include "screen/key_record.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_change.hpp"

namespace talvorn::timer {

// A chute recorder types bibs: digits, then Enter. The bib goes in exactly as
// a click on its cell would, on whatever grid page it is.
// Drawn between the grid and the clock box (lines 2 and 3, columns 57 to 64),
// which the single station leaves blank.
inline constexpr int kTypedBibLine = 2;
inline constexpr int kTypedBibColumn = 57;
inline constexpr int kTypedBibWidth = 8;
inline constexpr std::size_t kTypedBibDigits = 4;

struct TypedBib {
    std::string digits;
};

enum class TypedBibKey { Taken, Enter, Other };

// Digits (up to four) and Backspace edit the entry: Taken. Enter with digits
// typed: Enter (the caller then asks typed_bib_change and clears it).
TypedBibKey type_bib_key(TypedBib& entry, const screen::KeyRecord& key);

// The change a click on the cell of `bib` would make: an assignment, or the
// replacement of the bib picked for change. None when no cell holds that bib
// (out of the race's range, or already taken).
std::optional<ChangeValue> typed_bib_change(const FinishTable& table, int bib);

// The label "BIB #" on the first line, "123_" on the second, each padded to
// the entry's width.
inline constexpr std::string_view kTypedBibLabel = "BIB #";
std::string typed_bib_text(const TypedBib& entry);
void draw_typed_bib(const TypedBib& entry, screen::CellBuffer& cells);

}  // namespace talvorn::timer
