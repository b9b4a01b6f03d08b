// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/entries.hpp"
#include "results/finishes.hpp"

namespace talvorn::results {

inline constexpr std::string_view kNotEntered = "not entered";
inline constexpr std::string_view kUnknownRunnerName = "unknown runner";

// One line of the results file with the runner it names.
struct IndividualRow {
    int place = 0;  // the line number
    int bib = kNoBib;
    std::string name;
    std::string club;
    std::string category;
    std::optional<int> category_place;  // entered runners' first finishes only
    std::optional<int> tenths;
};

struct TeamRules {
    int size = 4;          // N: scorers per team
    bool rescore = false;  // championship rule instead of the league rule
    int pushers = 2;       // M: non-scoring runners counted under the championship rule
};

struct TeamRow {
    std::string category;
    std::optional<int> place;  // none for an incomplete team
    std::string club;
    std::optional<int> points;  // none for an incomplete team
    std::vector<int> scorers;   // scoring places in finish order (category places when incomplete)
};

struct Standings {
    std::vector<IndividualRow> individuals;
    // Per category, in the entries' order: its teams, complete ones by place,
    // then incomplete ones by club name.
    std::vector<std::string> categories;
    std::vector<std::vector<TeamRow>> teams;
    std::vector<std::string> warnings;  // one per repeated finish of a bib
};

Standings compute_standings(const Entries& entries, const std::vector<Finish>& finishes,
                            const TeamRules& rules);

}  // namespace talvorn::results
