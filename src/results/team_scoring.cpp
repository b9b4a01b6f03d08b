// SPDX-License-Identifier: GPL-3.0-or-later
// Team scoring of one category: the league rule (category places score), or
// the championship rule (places counted again among the runners of complete
// teams, pushers taking places without scoring); A and B teams; tie-breaks.
#include <algorithm>
#include <climits>

#include "results/standings.hpp"

namespace talvorn::results {

namespace {

struct Candidate {
    TeamRow row;
    int last_scorer = 0;        // category place of the N-th scorer
    int next_runner = INT_MAX;  // category place of the club's next runner after the scorers
};

// A team of a club: runners [first, first + taken) of the club's list.
Candidate team_of(const std::string& category, const std::string& club, bool is_b, int size,
                  int taken, std::size_t first, const std::vector<ClubRunner>& runners,
                  const std::vector<IndividualRow>& individuals) {
    Candidate candidate;
    candidate.row.category = category;
    candidate.row.club = club;
    candidate.row.team = is_b ? club + " B" : club;
    candidate.row.size = size;
    const std::size_t end = std::min(runners.size(), first + static_cast<std::size_t>(taken));
    for (std::size_t i = first; i < end; ++i) {
        const ClubRunner& runner = runners[i];
        TeamMember member;
        member.bib = individuals[runner.row].bib;
        member.name = individuals[runner.row].name;
        member.category_place = runner.category_place;
        member.counted = runner.category_place;
        member.pusher = i - first >= static_cast<std::size_t>(size);
        candidate.row.members.push_back(std::move(member));
    }
    const std::size_t scorers_end = first + static_cast<std::size_t>(size);
    if (end >= scorers_end) {
        candidate.last_scorer = runners[scorers_end - 1].category_place;
        if (scorers_end < runners.size()) {
            candidate.next_runner = runners[scorers_end].category_place;
        }
    }
    return candidate;
}

bool ranks_before(const Candidate& a, const Candidate& b, TieBreak tie_break) {
    if (*a.row.points != *b.row.points) {
        return *a.row.points < *b.row.points;
    }
    if (tie_break == TieBreak::NextRunner && a.next_runner != b.next_runner) {
        return a.next_runner < b.next_runner;  // a team with a next runner beats one without
    }
    if (a.last_scorer != b.last_scorer) {
        return a.last_scorer < b.last_scorer;
    }
    return a.row.team < b.row.team;
}

}  // namespace

std::vector<TeamRow> rank_teams(const std::string& category, int size,
                                const std::map<std::string, std::vector<ClubRunner>>& clubs,
                                const TeamRules& rules, std::vector<IndividualRow>& individuals) {
    const int taken = size + (rules.rescore ? rules.pushers : 0);
    std::vector<Candidate> complete;
    std::vector<Candidate> incomplete;
    for (const auto& [club, runners] : clubs) {
        const int teams = rules.b_teams ? 2 : 1;
        for (int t = 0; t < teams; ++t) {
            const auto first = static_cast<std::size_t>(t * taken);
            if (first >= runners.size()) {
                break;
            }
            Candidate candidate =
                team_of(category, club, t == 1, size, taken, first, runners, individuals);
            const bool full = candidate.row.members.size() >= static_cast<std::size_t>(size);
            (full ? complete : incomplete).push_back(std::move(candidate));
        }
    }
    if (rules.rescore) {
        // Places counted again among the complete teams' runners, in finish order.
        std::vector<std::pair<int, TeamMember*>> counted;
        for (Candidate& candidate : complete) {
            for (TeamMember& member : candidate.row.members) {
                counted.emplace_back(member.category_place, &member);
            }
        }
        std::sort(counted.begin(), counted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        int place = 0;
        for (auto& [category_place, member] : counted) {
            member->counted = ++place;
        }
    }
    for (Candidate& candidate : complete) {
        int points = 0;
        for (const TeamMember& member : candidate.row.members) {
            points += member.pusher ? 0 : member.counted;
        }
        candidate.row.points = points;
    }
    std::sort(complete.begin(), complete.end(), [&](const Candidate& a, const Candidate& b) {
        return ranks_before(a, b, rules.tie_break);
    });
    std::sort(incomplete.begin(), incomplete.end(),
              [](const Candidate& a, const Candidate& b) { return a.row.team < b.row.team; });
    std::vector<TeamRow> rows;
    rows.reserve(complete.size() + incomplete.size());
    int place = 0;
    for (Candidate& candidate : complete) {
        candidate.row.place = ++place;
        rows.push_back(std::move(candidate.row));
    }
    for (Candidate& candidate : incomplete) {
        rows.push_back(std::move(candidate.row));
    }
    if (rules.rescore) {
        // The places used for scoring show in the individual table too.
        std::map<int, const TeamMember*> by_bib;
        for (const TeamRow& row : rows) {
            if (row.complete()) {
                for (const TeamMember& member : row.members) {
                    by_bib[member.bib] = &member;
                }
            }
        }
        for (const auto& [club, runners] : clubs) {
            for (const ClubRunner& runner : runners) {
                IndividualRow& individual = individuals[runner.row];
                if (auto found = by_bib.find(individual.bib); found != by_bib.end()) {
                    individual.team_place = found->second->counted;
                    individual.pusher = found->second->pusher;
                }
            }
        }
    }
    return rows;
}

}  // namespace talvorn::results
