// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "results/finishes.hpp"
#include "results/input_error.hpp"

namespace talvorn::results {

struct Entry {
    int bib = 0;
    std::string name;
    std::string club;  // empty: an unattached runner
    std::string category;
    int category_index = 0;  // into Entries::categories
};

// The entry list: who wears which bib, for which club, in which category.
struct Entries {
    std::vector<Entry> runners;  // in file order
    // Categories in the order they first appear; one empty category when the
    // file has no `category` column (or no runners).
    std::vector<std::string> categories;
    bool has_category = false;
    bool has_club = false;

    // The runner wearing `bib`, or nullptr when the bib is not entered.
    const Entry* find(int bib) const;

    // Index into `runners` by bib, -1 when not entered.
    std::vector<int> by_bib = std::vector<int>(kHighestBib + 1, -1);
};

// Reads the entries CSV: a header row naming the columns in any order and
// case (`bib` and `name` required, `club` and `category` optional, others
// ignored), then one runner a record. `file` names the file in errors.
std::variant<Entries, InputError> parse_entries(std::string_view text, std::string_view file);

}  // namespace talvorn::results
