// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/standings.hpp"

#include <gtest/gtest.h>

#include "results/formats.hpp"

#include <map>

namespace talvorn::results {
namespace {

// Bibs: club A 11-19, club B 21-29, club C 31-39, club X 41-49, unattached 51-59;
// category "M" below 100, the same clubs in category "W" from 111 on.
const char* const kEntries =
    "bib,name,club,category\n"
    "11,A1,A,M\n12,A2,A,M\n13,A3,A,M\n14,A4,A,M\n"
    "21,B1,B,M\n22,B2,B,M\n23,B3,B,M\n24,B4,B,M\n"
    "31,C1,C,M\n32,C2,C,M\n"
    "41,X1,X,M\n"
    "51,U1,,M\n52,U2,,M\n"
    "111,WA1,A,W\n112,WA2,A,W\n121,WB1,B,W\n";

// Runs made-up races through compute_standings and compares places, points and scorers. The
// entries helper parses the fixed runner list, and finishes turns a list of bibs in finishing
// order into timed finishes, so a race is written as plain numbers. On the way back team_lines
// flattens the teams of one category into short strings, which lets a case state its whole
// expected table. The individual tests read the rows directly.
Entries entries() {
    return std::get<Entries>(parse_entries(kEntries, "entries.csv"));
}

// Times rise by 10 tenths per finish and the step is added before use, so the first finish has
// 6010. No two are equal, so list order and time order agree.
std::vector<Finish> finishes(const std::vector<int>& bibs) {
    std::vector<Finish> list;
    int tenths = 6000;
    for (int bib : bibs) {
        list.push_back({bib, tenths += 10});
    }
    return list;
}

// "place club points: scorers", "-" for an empty place or points.
std::vector<std::string> team_lines(const Standings& standings, const std::string& category) {
    std::vector<std::string> lines;
    for (std::size_t c = 0; c < standings.categories.size(); ++c) {
        if (standings.categories[c] != category) {
            continue;
        }
        for (const auto& row : standings.teams[c]) {
            lines.push_back((row.place ? std::to_string(*row.place) : "-") + " " + row.team + " " +
                            (row.points ? std::to_string(*row.points) : "-") + ": " +
                            scorers_text(row));
        }
    }
    return lines;
}

TeamRules rules(int size, bool rescore, int pushers) {
    TeamRules made;
    made.size = size;
    made.rescore = rescore;
    made.pushers = pushers;
    return made;
}

struct TeamCase {
    const char* name;
    std::vector<int> bibs;
    // Size, rescore and pushers, in that order. Take {2, true, 1} with 11, 41, 21, 12, 13, 14, 22:
    // club X has one runner and drops out, then A takes 1, 3 and 4, its fourth runner is past size
    // plus pushers and takes no place, and B takes 2 and 5. The pusher's 4 is listed but not
    // added, so A has 1 + 3 = 4 points and B has 2 + 5 = 7.
    TeamRules rules;
    std::vector<std::string> expected;  // category M
};

TEST(TeamResults, ScoreByTheRules) {
    const TeamCase cases[] = {
        {"league: sum of the first N category places",
         {11, 21, 12, 22, 13, 23},
         rules(2, false, 2),
         {"1 A 4: 1 3", "2 B 6: 2 4"}},
        {"league: equal points, the better N-th scorer wins",
         {11, 21, 22, 12},
         rules(2, false, 2),
         {"1 B 5: 2 3", "2 A 5: 1 4"}},
        {"incomplete teams follow by club name with their category places",
         {41, 31, 11, 12, 13, 32},
         rules(3, false, 2),
         {"1 A 12: 3 4 5", "- C -: 2 6", "- X -: 1"}},
        {"no complete team at all", {21, 11}, rules(4, false, 2), {"- A -: 2", "- B -: 1"}},
        {"unattached runners take category places but score for no team",
         {51, 11, 12, 52, 21, 22},
         rules(2, false, 2),
         {"1 A 5: 2 3", "2 B 11: 5 6"}},
        {"unknown, not entered and no-bib lines take no category place",
         {9999, 500, 0, 11, 12, 21, 22},
         rules(2, false, 2),
         {"1 A 3: 1 2", "2 B 7: 3 4"}},
        {"a bib that finished twice counts its first finish only",
         {11, 11, 12, 21, 22},
         rules(2, false, 2),
         {"1 A 3: 1 2", "2 B 7: 3 4"}},
        {"championship: places again among complete teams, pushers placed",
         {11, 41, 21, 12, 13, 14, 22},
         rules(2, true, 1),
         {"1 A 4: 1 3 (4)", "2 B 7: 2 5", "- X -: 2"}},
        {"championship without pushers",
         {11, 41, 21, 12, 13, 14, 22},
         rules(2, true, 0),
         {"1 A 4: 1 3", "2 B 6: 2 4", "- X -: 2"}},
        {"championship: a pusher pushes another team's scorer down",
         {11, 12, 13, 21, 22, 51},
         rules(2, true, 1),
         {"1 A 3: 1 2 (3)", "2 B 9: 4 5"}},
        {"the same race by the league rule",
         {11, 41, 21, 12, 13, 14, 22},
         rules(2, false, 2),
         {"1 A 5: 1 4", "2 B 10: 3 7", "- X -: 2"}},
        {"championship: equal points, the better N-th scorer wins",
         {31, 51, 11, 21, 22, 12, 23, 13, 24},
         rules(2, true, 1),
         {"1 B 5: 2 3 (5)", "2 A 5: 1 4 (6)", "- C -: 1"}},
        {"championship: a duplicate finish is no pusher",
         {11, 21, 11, 21, 12, 22, 13},
         rules(2, true, 1),
         {"1 A 4: 1 3 (5)", "2 B 6: 2 4"}},
        {"an empty race has no teams", {}, rules(4, false, 2), {}},
    };
    const Entries list = entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Standings standings = compute_standings(list, finishes(c.bibs), c.rules);
        EXPECT_EQ(team_lines(standings, "M"), c.expected);
    }
}

TEST(TeamResults, EachCategoryHasItsOwnTeamsInEntriesOrder) {
    const Standings standings =
        compute_standings(entries(), finishes({111, 11, 121, 112, 21, 12, 22}), rules(2, false, 2));
    EXPECT_EQ(standings.categories, (std::vector<std::string>{"M", "W"}));
    EXPECT_EQ(team_lines(standings, "M"), (std::vector<std::string>{"1 A 4: 1 3", "2 B 6: 2 4"}));
    EXPECT_EQ(team_lines(standings, "W"), (std::vector<std::string>{"1 A 4: 1 3", "- B -: 2"}));
}

TEST(IndividualResults, NamesAndCategoryPlaces) {
    // Every finish line gets a row and an overall place, but a category place goes only to an
    // entered runner's first finish. Bib 51 is second in M, the repeated 11 gets none, and 12 is
    // therefore third.
    const Standings standings =
        compute_standings(entries(), finishes({111, 11, 9999, 500, 0, 51, 11, 12}), TeamRules{});
    struct Row {
        int place;
        int bib;
        const char* name;
        const char* club;
        const char* category;
        std::optional<int> category_place;
    };
    const Row expected[] = {
        {1, 111, "WA1", "A", "W", 1},
        {2, 11, "A1", "A", "M", 1},
        {3, 9999, "unknown runner", "", "", std::nullopt},
        {4, 500, "not entered", "", "", std::nullopt},
        {5, 0, "", "", "", std::nullopt},
        {6, 51, "U1", "", "M", 2},
        {7, 11, "A1", "A", "M", std::nullopt},  // its second finish
        {8, 12, "A2", "A", "M", 3},
    };
    // The loop indexes both lists by the length of expected, so their sizes must agree first.
    ASSERT_EQ(standings.individuals.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("place " + std::to_string(i + 1));
        const auto& row = standings.individuals[i];
        EXPECT_EQ(row.place, expected[i].place);
        EXPECT_EQ(row.bib, expected[i].bib);
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(row.club, expected[i].club);
        EXPECT_EQ(row.category, expected[i].category);
        EXPECT_EQ(row.category_place, expected[i].category_place);
        // This is the time finishes gave the line: 6010 for the first row, then 10 more for each.
        EXPECT_EQ(row.tenths, 6000 + 10 * (i + 1));
    }
    // Only the repeated bib gives a warning. The unknown, not entered and missing bibs in the same
    // race give none.
    ASSERT_EQ(standings.warnings.size(), 1u);
    EXPECT_NE(standings.warnings[0].find("bib 11"), std::string::npos);
}

TEST(IndividualResults, WithoutCategoriesAllEnteredRunnersShareOnePlaceCount) {
    const auto list =
        std::get<Entries>(parse_entries("bib,name,club\n1,Ann,A\n2,Bo,\n3,Cy,A\n", "e"));
    const Standings standings =
        compute_standings(list, finishes({3, 9999, 2, 1}), rules(2, false, 2));
    std::vector<std::optional<int>> places;
    for (const auto& row : standings.individuals) {
        places.push_back(row.category_place);
    }
    EXPECT_EQ(places, (std::vector<std::optional<int>>{1, std::nullopt, 2, 3}));
    EXPECT_EQ(team_lines(standings, ""), std::vector<std::string>{"1 A 4: 1 3"});
}

}  // namespace
}  // namespace talvorn::results

namespace talvorn::results {
namespace {

TEST(TeamResults, SizesPerCategory) {
    struct Case {
        const char* name;
        std::map<std::string, int> sizes;
        bool others_score;
        std::vector<std::string> men, women;
    };
    const std::vector<int> race = {111, 11, 121, 112, 21, 12, 22};
    const Case cases[] = {
        {"one size for all", {}, true, {"1 A 4: 1 3", "2 B 6: 2 4"}, {"1 A 4: 1 3", "- B -: 2"}},
        {"W scores one, M none", {{"W", 1}}, false, {}, {"1 A 1: 1", "2 B 2: 2"}},
        {"W one, the others the bare size",
         {{"W", 1}},
         true,
         {"1 A 4: 1 3", "2 B 6: 2 4"},
         {"1 A 1: 1", "2 B 2: 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TeamRules made = rules(2, false, 2);
        made.sizes = c.sizes;
        made.others_score = c.others_score;
        const Standings standings = compute_standings(entries(), finishes(race), made);
        EXPECT_EQ(team_lines(standings, "M"), c.men);
        EXPECT_EQ(team_lines(standings, "W"), c.women);
    }
}

TEST(TeamResults, TieBreaks) {
    // A: 1 + 4 = 5 with its next runner 6th; B: 2 + 3 = 5 with none.
    const std::vector<int> race = {11, 21, 22, 12, 31, 13};
    TeamRules made = rules(2, false, 2);
    EXPECT_EQ(team_lines(compute_standings(entries(), finishes(race), made), "M"),
              (std::vector<std::string>{"1 B 5: 2 3", "2 A 5: 1 4", "- C -: 5"}));
    made.tie_break = TieBreak::NextRunner;
    EXPECT_EQ(team_lines(compute_standings(entries(), finishes(race), made), "M"),
              (std::vector<std::string>{"1 A 5: 1 4", "2 B 5: 2 3", "- C -: 5"}));
    // Both with a next runner: the better one wins; neither: the last scorer.
    const std::vector<int> both = {11, 21, 22, 12, 23, 13};
    EXPECT_EQ(team_lines(compute_standings(entries(), finishes(both), made), "M"),
              (std::vector<std::string>{"1 B 5: 2 3", "2 A 5: 1 4"}));
    const std::vector<int> neither = {11, 21, 22, 12};
    EXPECT_EQ(team_lines(compute_standings(entries(), finishes(neither), made), "M"),
              (std::vector<std::string>{"1 B 5: 2 3", "2 A 5: 1 4"}));
}

TEST(TeamResults, BTeamsAreTheNextRunnersAfterTheATeam) {
    TeamRules made = rules(2, false, 2);
    made.b_teams = true;
    const Standings standings =
        compute_standings(entries(), finishes({11, 12, 21, 13, 22, 14, 23}), made);
    EXPECT_EQ(
        team_lines(standings, "M"),
        (std::vector<std::string>{"1 A 3: 1 2", "2 B 8: 3 5", "3 A B 10: 4 6", "- B B -: 7"}));
    made.rescore = true;
    made.pushers = 0;
    EXPECT_EQ(
        team_lines(compute_standings(entries(), finishes({11, 12, 21, 13, 22, 14, 23}), made), "M"),
        (std::vector<std::string>{"1 A 3: 1 2", "2 B 8: 3 5", "3 A B 10: 4 6", "- B B -: 7"}));
}

TEST(TeamResults, RowsNameTheirRunnersAndTheIndividualsShowTheCountedPlaces) {
    TeamRules made = rules(2, true, 1);
    // 41 (X, incomplete) is passed over by the rescoring; 51 unattached too.
    const Standings standings =
        compute_standings(entries(), finishes({41, 11, 51, 21, 12, 22, 13}), made);
    ASSERT_EQ(standings.teams[0].size(), 3u);
    const TeamRow& a = standings.teams[0][0];
    EXPECT_EQ(members_text(a), "A1 1, A2 3, (A3 5)");
    EXPECT_EQ(points_text(a), "4");
    EXPECT_EQ(members_text(standings.teams[0][2]), "X1 1");
    EXPECT_EQ(points_text(standings.teams[0][2]), "incomplete (1 of 2)");
    std::vector<std::string> counted;
    for (const auto& row : standings.individuals) {
        counted.push_back(team_place_text(row));
    }
    EXPECT_EQ(counted, (std::vector<std::string>{"", "1", "", "2", "3", "4", "(5)"}));
    const std::string text = render_text(standings, {});
    EXPECT_NE(text.find("team_place"), std::string::npos);
    EXPECT_NE(text.find("A1 1, A2 3, (A3 5)"), std::string::npos);
}

}  // namespace
}  // namespace talvorn::results
