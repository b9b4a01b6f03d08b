// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace talvorn::timer {

inline constexpr int kSlotCount = 999;
inline constexpr int kGridCellCount = 999;
inline constexpr int kCellsPerPage = 333;
inline constexpr int kPageCount = 3;
inline constexpr std::uint16_t kUnknownRunnerBib = 9999;

// One finish place: a time half and a bib half, filled and emptied independently.
struct FinishSlot {
    std::uint8_t minutes = 0;          // 0 to 99
    std::uint16_t seconds_tenths = 0;  // 0 to 599
    std::uint16_t bib = 0;             // 0 = no bib yet, 9999 = unknown runner
    std::uint16_t cell = 0;            // grid cell the bib came from (1 to 999); 0 for unknown

    bool has_time() const { return minutes != 0 || seconds_tenths != 0; }
    bool has_bib() const { return bib != 0; }
    bool is_empty() const { return !has_time() && !has_bib(); }
    bool operator==(const FinishSlot&) const = default;
};

// One clickable number of the bib grid.
struct GridCell {
    std::uint16_t bib = 0;    // 0 = no bib here, or its bib is assigned to a slot
    std::uint8_t line = 0;    // screen line 1 to 25
    std::uint8_t column = 0;  // screen column of the first character: 1, 5, ..., 53

    bool operator==(const GridCell&) const = default;
};

// The race's finish records and bib grid. Plain data: the operations in
// finish_records.hpp keep the filled halves gap-free runs from slot 1.
struct FinishTable {
    std::array<FinishSlot, kSlotCount> slots{};   // slots[0] is slot 1
    std::array<GridCell, kGridCellCount> grid{};  // grid[0] is cell 1
    int next_time_slot = 1;                       // 1 to 1000; 1000 means the time half is full
    int next_bib_slot = 1;                        // 1 to 1000; 1000 means the bib half is full
    int grid_page = 1;                            // 1 to 3
    bool change_pending = false;
    int picked_slot = 1;
    int times_top_slot = 0;  // 0 until the times column is first redrawn
    int bibs_top_slot = 0;   // 0 until the bibs column is first redrawn

    FinishSlot& slot(int number) { return slots[static_cast<std::size_t>(number - 1)]; }
    const FinishSlot& slot(int number) const { return slots[static_cast<std::size_t>(number - 1)]; }
    GridCell& cell(int number) { return grid[static_cast<std::size_t>(number - 1)]; }
    const GridCell& cell(int number) const { return grid[static_cast<std::size_t>(number - 1)]; }

    bool operator==(const FinishTable&) const = default;
};

}  // namespace talvorn::timer
