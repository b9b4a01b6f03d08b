// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

#include "screen/screen_description.hpp"

namespace talvorn::screen {

// Cells a click can land on: 1-based lines and columns, both ranges inclusive.
struct Region {
    int first_line = 1;
    int last_line = 1;
    int first_column = 1;
    int last_column = 1;

    bool contains(int line, int column) const {
        return line >= first_line && line <= last_line && column >= first_column &&
               column <= last_column;
    }
    bool operator==(const Region&) const = default;
};

// The cells an item covers on its line (the item stands at an absolute position).
inline Region cells_of(const ScreenItem& item) {
    return Region{item.line, item.line, item.column, item.column + item.length() - 1};
}

// One row of a screen's table: what is drawn and in which colour, what the row is for, and
// where a click means it. Rows without a name are only drawn; named rows without a region
// are drawn and looked up by their name (a field the screen redraws) but never clicked.
template <typename Name>
struct ScreenRow {
    ScreenItem item;
    std::optional<Name> name;
    std::optional<Region> click;
};

// What a screen draws and what its clicks hit, from the same rows: the view draws the items
// in row order and a click is looked up in the rows' regions, so the two cannot drift.
template <typename Name>
class ScreenTable {
  public:
    using Row = ScreenRow<Name>;

    // A row that is only drawn.
    void add(ScreenItem item) { rows_.push_back(Row{std::move(item), std::nullopt, std::nullopt}); }
    // A row found by its name, never clicked.
    void add_named(ScreenItem item, Name name) {
        rows_.push_back(Row{std::move(item), name, std::nullopt});
    }
    // A row a click on its own cells means.
    void add_target(ScreenItem item, Name name) {
        const Region region = cells_of(item);
        rows_.push_back(Row{std::move(item), name, region});
    }
    // A row a click anywhere in `region` means.
    void add_target(ScreenItem item, Name name, Region region) {
        rows_.push_back(Row{std::move(item), name, region});
    }

    const std::vector<Row>& rows() const { return rows_; }
    std::vector<Row>& rows() { return rows_; }

    // The items, in drawing order.
    ScreenDescription items() const {
        ScreenDescription out;
        out.reserve(rows_.size());
        for (const Row& row : rows_) {
            out.push_back(row.item);
        }
        return out;
    }

    // The name of the first row whose region holds the 1-based cell; nullopt anywhere else.
    std::optional<Name> target_at(int line, int column) const {
        for (const Row& row : rows_) {
            if (row.click && row.click->contains(line, column)) {
                return row.name;
            }
        }
        return std::nullopt;
    }

    // The index of the row named `name` (in items(), the same index).
    std::size_t index_of(Name name) const {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].name == name) {
                return i;
            }
        }
        throw std::out_of_range("screen table: no row of that name");
    }
    const Row& row(Name name) const { return rows_[index_of(name)]; }
    Row& row(Name name) { return rows_[index_of(name)]; }

  private:
    std::vector<Row> rows_;
};

}  // namespace talvorn::screen
