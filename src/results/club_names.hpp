// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorn::results {

// True for the words entry lists use for a runner of no club: "Unattached",
// "Unatt", "U/A", "None", "-" (any case), or nothing at all.
bool is_no_club(std::string_view club);

// Gives every runner's club one spelling: names that differ only in case and
// blanks ("Kent AC", "kent ac ", "Kent  AC") are one club, shown as the
// spelling most runners have (the first of equals). Returns one warning per
// club written more than one way, listing the spellings.
std::vector<std::string> unify_club_spellings(std::vector<std::string*> clubs);

}  // namespace talvorn::results
