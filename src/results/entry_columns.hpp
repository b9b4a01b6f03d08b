// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvorn::results {

// Which column of an entry list holds what; -1 when none does.
struct EntryColumns {
    int bib = -1;
    int name = -1;        // one column for the whole name, or
    int first_name = -1;  // the first name and
    int last_name = -1;   // the last name (or surname) joined by a blank
    int club = -1;
    int category = -1;

    bool has_name() const { return name >= 0 || (first_name >= 0 && last_name >= 0); }
};

// Finds the columns by the spellings organisers use, case and spacing
// ignored: "Bib", "Bib No", "Bib #", "Number", "Race Number", "No."; "Name",
// or "First Name" with "Last Name" or "Surname"; "Club", "Team", "School";
// "Category", "Class", "Age Group", "Division". The first column of a kind wins.
EntryColumns find_entry_columns(const std::vector<std::string>& header);

// "columns: bib from "Bib No", name from "First Name" + "Surname", ..." when
// any column was taken under another spelling than bib, name, club and
// category; nothing when the header spells them so.
std::optional<std::string> describe_columns(const EntryColumns& columns,
                                            const std::vector<std::string>& header);

// Blanks (spaces, tabs) around dropped and blanks inside run together into one
// space, case kept: "  Kent   AC " gives "Kent AC".
std::string tidied(std::string_view text);

// tidied() in lower case: "  Bib No " gives "bib no".
std::string folded(std::string_view text);

}  // namespace talvorn::results
