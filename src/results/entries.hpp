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
    // What the organiser should know of how the list was read: its encoding,
    // the columns taken under other names, club names written several ways.
    std::vector<std::string> notes;

    // The runner wearing `bib`, or nullptr when the bib is not entered.
    const Entry* find(int bib) const;

    // Index into `runners` by bib, -1 when not entered.
    std::vector<int> by_bib = std::vector<int>(kHighestBib + 1, -1);
};

// More rows than any race has: a list longer than this is refused unread.
inline constexpr std::size_t kMostEntries = 100000;

// Reads the entry list as spreadsheets export it: UTF-8 or Windows-1252
// bytes, comma, semicolon or tab separated (as the header line shows), a
// header row naming the columns in any order under the usual spellings (a
// bib and a name required, a club and a category optional, others ignored),
// then one runner a record; rows with nothing in them are skipped. `file`
// names the file in errors and notes.
std::variant<Entries, InputError> parse_entries(std::string_view bytes, std::string_view file);

}  // namespace talvorn::results
