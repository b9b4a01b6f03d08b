// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "results/amendments.hpp"
#include "results/entries.hpp"
#include "results/finishes.hpp"

namespace talvorn::results {

inline constexpr std::string_view kNotEntered = "not entered";
inline constexpr std::string_view kUnknownRunnerName = "unknown runner";

// One place of the race, after the amendments, with the runner it names.
struct IndividualRow {
    int place = 0;
    int bib = kNoBib;
    std::string name;
    std::string club;
    std::string category;
    std::optional<int> category_place;  // entered runners' first finishes only
    std::optional<int> tenths;
    // Under the championship rule: the place the runner scored (or pushed) for
    // a complete team; empty otherwise.
    std::optional<int> team_place;
    bool pusher = false;
    std::string note;  // how an amendment changed this place
};

enum class TieBreak { LastScorer, NextRunner };

struct TeamRules {
    int size = 4;  // N: scorers per team, for categories not in `sizes`
    // Per category; a category not named takes `size`, or scores no team
    // when `others_score` is false (a list given without a bare number).
    std::map<std::string, int> sizes;
    bool others_score = true;
    bool rescore = false;  // championship rule instead of the league rule
    int pushers = 2;       // M: non-scoring runners counted under the championship rule
    TieBreak tie_break = TieBreak::LastScorer;
    bool b_teams = false;  // a club's next runners after its A team form its B team

    // Scorers per team in `category`, or none when it scores no teams.
    std::optional<int> size_for(const std::string& category) const;
};

struct TeamMember {
    int bib = 0;
    std::string name;
    int category_place = 0;
    int counted = 0;  // the place scored: the category place, or the rescored one
    bool pusher = false;
};

struct TeamRow {
    std::string category;
    std::optional<int> place;  // none for an incomplete team
    std::string team;          // the club, or the club and " B"
    std::string club;
    std::optional<int> points;        // none for an incomplete team
    int size = 0;                     // N for this category
    std::vector<TeamMember> members;  // scorers then pushers, in finish order

    bool complete() const { return place.has_value(); }
};

enum class NonFinish { Disqualified, DidNotFinish, DidNotStart, NoFinishRecorded };

struct NonFinisher {
    int bib = 0;
    std::string name;
    std::string club;
    std::string category;
    NonFinish status = NonFinish::NoFinishRecorded;
    std::string reason;
};

struct Standings {
    std::vector<IndividualRow> individuals;
    // Per category, in the entries' order: its teams, complete ones by place,
    // then incomplete ones by team name.
    std::vector<std::string> categories;
    std::vector<std::vector<TeamRow>> teams;
    std::vector<NonFinisher> non_finishers;  // amended ones, then entered runners not seen
    std::vector<std::string> amendments;     // what was applied, one line each
    std::vector<std::string> warnings;       // repeated finishes, amendments not applied
    bool rescored = false;                   // team_place is filled in
};

Standings compute_standings(const Entries& entries, const std::vector<Finish>& finishes,
                            const TeamRules& rules, const Amendments& amendments = {});

// The places of one category's club runners, in finish order, ranked as teams.
struct ClubRunner {
    int category_place = 0;
    std::size_t row = 0;  // into Standings::individuals
};
std::vector<TeamRow> rank_teams(const std::string& category, int size,
                                const std::map<std::string, std::vector<ClubRunner>>& clubs,
                                const TeamRules& rules, std::vector<IndividualRow>& individuals);

// "DQ", "DNF", "DNS", "no finish recorded".
std::string_view non_finish_text(NonFinish status);

}  // namespace talvorn::results
