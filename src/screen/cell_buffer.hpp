// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "screen/attribute.hpp"

namespace talvorn::screen {

inline constexpr int kScreenLines = 25;
inline constexpr int kScreenColumns = 80;

struct Cell {
    std::uint8_t character = ' ';  // code page 437
    Attribute attribute = kGreyOnBlack;

    bool operator==(const Cell&) const = default;
};

// The 25 x 80 character window as the modules see it. Positions here are
// 0-based (line 0 to 24, column 0 to 79); runs are clipped at the right edge.
class CellBuffer {
  public:
    Cell& at(int line, int column) { return cells_[index(line, column)]; }
    const Cell& at(int line, int column) const { return cells_[index(line, column)]; }

    // Reads a run of cells along one line; returns how many were read.
    int read_run(int line, int column, std::span<std::uint8_t> characters,
                 std::span<std::uint8_t> attributes) const;
    // Writes a run of cells along one line; returns how many were written.
    int write_run(int line, int column, std::span<const std::uint8_t> characters,
                  std::span<const std::uint8_t> attributes);
    // Writes CP437 text in one attribute, clipped at the right edge.
    void write_text(int line, int column, std::string_view cp437, Attribute attribute);
    void fill(int line, int column, int count, std::uint8_t character, Attribute attribute);
    void clear(Attribute attribute);

    // Text of one line (0-based) as UTF-8, for dumps and tests.
    std::string line_text(int line) const;
    // The whole screen, one UTF-8 line each, lines ended by '\n'.
    std::string dump() const;

    bool operator==(const CellBuffer&) const = default;

  private:
    static std::size_t index(int line, int column) {
        return static_cast<std::size_t>(line * kScreenColumns + column);
    }
    std::array<Cell, kScreenLines * kScreenColumns> cells_{};
};

}  // namespace talvorn::screen
