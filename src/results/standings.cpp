// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/standings.hpp"

#include <algorithm>
#include <map>

namespace talvorn::results {

namespace {

// A club's finishers in one category: their category places in finish order.
using ClubPlaces = std::map<std::string, std::vector<int>>;

// Pairs a finished row with the tie-break value, which is needed for sorting but is not part of
// the published row.
struct Ranked {
    TeamRow row;
    int last_scorer = 0;  // the N-th scorer's place breaks a tie on points
};

// Sums the first size places and keeps the whole list, pushers included, as the row's scorers. The
// list must hold at least size places and size must be at least 1. With size 4, the places 1, 4,
// 6, 9, 12 give 20 points and a last scorer of 9.
Ranked scored(const std::string& category, const std::string& club, std::vector<int> counted,
              int size) {
    Ranked ranked;
    ranked.row.category = category;
    ranked.row.club = club;
    int points = 0;
    for (int i = 0; i < size; ++i) {
        points += counted[static_cast<std::size_t>(i)];
    }
    ranked.row.points = points;
    ranked.last_scorer = counted[static_cast<std::size_t>(size - 1)];
    ranked.row.scorers = std::move(counted);
    return ranked;
}

// Championship rule: places counted again among the first N+M runners of each
// complete team, in finish order.
std::map<std::string, std::vector<int>> rescored_places(const ClubPlaces& clubs,
                                                        const TeamRules& rules) {
    const auto counted = static_cast<std::size_t>(rules.size + rules.pushers);
    // Points at the club names held as map keys, which stay put while the map is unchanged.
    // Category places are distinct, so sorting the pairs orders them by place and the pointers do
    // not decide anything.
    std::vector<std::pair<int, const std::string*>> runners;
    for (const auto& [club, places] : clubs) {
        // Runners of incomplete clubs are left out before renumbering, so they take no place from
        // the others.
        if (places.size() < static_cast<std::size_t>(rules.size)) {
            continue;
        }
        for (std::size_t i = 0; i < places.size() && i < counted; ++i) {
            runners.emplace_back(places[i], &club);
        }
    }
    std::sort(runners.begin(), runners.end());
    std::map<std::string, std::vector<int>> rescored;
    int place = 0;
    for (const auto& [category_place, club] : runners) {
        // With two scorers and no pushers, club A at 1 and 4, B at 2 and 5 and C at 3 alone: C
        // drops out, A gets 1 and 3, B gets 2 and 4.
        rescored[*club].push_back(++place);
    }
    return rescored;
}

// Splits the clubs into complete teams, which are scored and sorted, and incomplete ones, which
// follow them without place or points. An incomplete row still lists the places its runners took.
std::vector<TeamRow> rank_category(const std::string& category, const ClubPlaces& clubs,
                                   const TeamRules& rules) {
    const auto size = static_cast<std::size_t>(rules.size);
    std::vector<Ranked> complete;
    std::vector<TeamRow> incomplete;
    std::map<std::string, std::vector<int>> rescored;
    if (rules.rescore) {
        rescored = rescored_places(clubs, rules);
    }
    for (const auto& [club, places] : clubs) {
        if (places.size() < size) {
            TeamRow row;
            row.category = category;
            row.club = club;
            row.scorers = places;
            incomplete.push_back(std::move(row));  // the map keeps club-name order
            continue;
        }
        // Rescored lists may hold up to the number of pushers beyond the scorers; without
        // rescoring exactly the scorers are copied. The lookup finds a list for each club that
        // gets here, as both functions use the same test for completeness.
        std::vector<int> counted =
            rules.rescore ? rescored[club]
                          : std::vector<int>(places.begin(), places.begin() + rules.size);
        complete.push_back(scored(category, club, std::move(counted), rules.size));
    }
    // Fewest points first, then the better last scorer, then the club name, which makes the order
    // definite. Two teams on 20 points with last scorers at 8 and 9 rank in that order.
    std::sort(complete.begin(), complete.end(), [](const Ranked& a, const Ranked& b) {
        if (*a.row.points != *b.row.points) {
            return *a.row.points < *b.row.points;
        }
        if (a.last_scorer != b.last_scorer) {
            return a.last_scorer < b.last_scorer;
        }
        return a.row.club < b.row.club;
    });
    std::vector<TeamRow> rows;
    rows.reserve(complete.size() + incomplete.size());
    int place = 0;
    for (auto& ranked : complete) {
        ranked.row.place = ++place;
        rows.push_back(std::move(ranked.row));
    }
    for (auto& row : incomplete) {
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// Takes the finishes in file order, where position alone gives the overall place; times are copied
// but not compared. Every line gets an individual row, even with no bib, an unknown runner or a
// repeated bib, so the places match the line numbers.
Standings compute_standings(const Entries& entries, const std::vector<Finish>& finishes,
                            const TeamRules& rules) {
    Standings standings;
    standings.categories = entries.categories;
    std::vector<int> category_count(entries.categories.size(), 0);
    std::vector<ClubPlaces> clubs(entries.categories.size());
    // Indexed directly by bib, hence one more slot than the highest bib. Zero can stand for "not
    // seen yet" because places start at 1.
    std::vector<int> finished_at(kHighestBib + 1, 0);
    standings.individuals.reserve(finishes.size());
    int place = 0;
    for (const Finish& finish : finishes) {
        IndividualRow row;
        row.place = ++place;
        row.bib = finish.bib;
        row.tenths = finish.tenths;
        bool first_finish = true;
        if (finish.bib >= kLowestBib && finish.bib <= kHighestBib) {
            int& first = finished_at[static_cast<std::size_t>(finish.bib)];
            if (first != 0) {
                first_finish = false;
                standings.warnings.push_back("bib " + std::to_string(finish.bib) +
                                             " finished again at place " + std::to_string(place) +
                                             " (first at place " + std::to_string(first) +
                                             "): only its first finish counts");
            } else {
                first = place;
            }
        }
        if (finish.bib == kUnknownRunner) {
            row.name = kUnknownRunnerName;
        } else if (finish.bib != kNoBib) {
            if (const Entry* entry = entries.find(finish.bib)) {
                row.name = entry->name;
                row.club = entry->club;
                row.category = entry->category;
                // A repeated finish still shows name, club and category, but takes no category
                // place and adds nothing to a team, so it does not push later runners down.
                if (first_finish) {
                    const auto category = static_cast<std::size_t>(entry->category_index);
                    const int category_place = ++category_count[category];
                    row.category_place = category_place;
                    // A runner without a club keeps the category place just given, so it still
                    // counts in the points of the teams behind.
                    if (!entry->club.empty()) {
                        clubs[category][entry->club].push_back(category_place);
                    }
                }
            } else {
                row.name = kNotEntered;
            }
        }
        standings.individuals.push_back(std::move(row));
    }
    standings.teams.reserve(entries.categories.size());
    for (std::size_t c = 0; c < entries.categories.size(); ++c) {
        // Pushed for each category, even one without clubs, so that teams and categories keep the
        // same index.
        standings.teams.push_back(rank_category(entries.categories[c], clubs[c], rules));
    }
    return standings;
}

}  // namespace talvorn::results
