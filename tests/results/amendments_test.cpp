// SPDX-License-Identifier: GPL-3.0-or-later
// The amendments file and what it does to the places, the teams and every output.
#include "results/amendments.hpp"

#include <gtest/gtest.h>

#include "results/formats.hpp"
#include "results/standings.hpp"

namespace talvorn::results {
namespace {

Amendments amendments_of(const std::string& text) {
    auto parsed = parse_amendments(text, "amend.csv");
    if (auto* error = std::get_if<InputError>(&parsed)) {
        ADD_FAILURE() << error->describe();
        return {};
    }
    return std::get<Amendments>(parsed);
}

TEST(AmendmentsFile, ReadsEveryKindWithOrWithoutAHeader) {
    const std::string bodies[] = {
        "12,DQ,cut the course\n13,dnf\n14,DNS\n3,15\n",
        "bib,what,reason\n12,DQ,cut the course\n13,DNF\n14,DNS\n3,15\n",
        "12;DQ;cut the course\n\n13;DNF\n;;\n14;DNS\n3;15\n",
        "12,DQ,cut the course\r\n13,DNF,\r\n14,DNS\r\n3,15\r\n",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        const Amendments amendments = amendments_of(body);
        ASSERT_EQ(amendments.statuses.size(), 3u);
        EXPECT_EQ(amendments.statuses[0].bib, 12);
        EXPECT_EQ(amendments.statuses[0].status, RunnerStatus::Disqualified);
        EXPECT_EQ(amendments.statuses[0].reason, "cut the course");
        EXPECT_EQ(amendments.statuses[1].status, RunnerStatus::DidNotFinish);
        EXPECT_EQ(amendments.statuses[2].status, RunnerStatus::DidNotStart);
        ASSERT_EQ(amendments.places.size(), 1u);
        EXPECT_EQ(amendments.places[0].place, 3);
        EXPECT_EQ(amendments.places[0].bib, 15);
    }
    // A reason with a comma needs no quotes.
    EXPECT_EQ(amendments_of("7,DQ,obstruction, lap 2\n").statuses[0].reason, "obstruction, lap 2");
}

TEST(AmendmentsFile, BadLinesAreRefusedNamingTheLine) {
    const std::pair<std::string, int> cases[] = {
        {"12,DQ,x\n13,XYZ\n", 2},  // no such status
        {"12,DQ\n12,DNF\n", 2},    // a bib twice
        {"3,15\n3,16\n", 2},       // a place twice
        {"0,15\n", 1},             // no place 0
        {"12,DQ\nabc,DNF\n", 2},   // a header only on the first line
        {"99999,DNF\n", 1},        // no such bib
        {"1,\"x\"y\n", 1},         // not CSV
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        auto parsed = parse_amendments(text, "amend.csv");
        ASSERT_TRUE(std::holds_alternative<InputError>(parsed));
        EXPECT_EQ(std::get<InputError>(parsed).line, line) << std::get<InputError>(parsed).message;
    }
}

// Club A 1-4, club B 5-8, category W; 9 unattached.
Entries race_entries() {
    return std::get<Entries>(parse_entries(
        "bib,name,club\n1,A1,A\n2,A2,A\n3,A3,A\n4,A4,A\n5,B1,B\n6,B2,B\n7,B3,B\n8,B4,B\n9,U,\n",
        "entries.csv"));
}

std::vector<Finish> finishes(const std::vector<int>& bibs) {
    std::vector<Finish> list;
    int tenths = 6000;
    for (int bib : bibs) {
        list.push_back({bib, tenths += 10});
    }
    return list;
}

TeamRules two_to_score() {
    TeamRules rules;
    rules.size = 2;
    return rules;
}

TEST(Amended, ADisqualifiedRunnerLeavesThePlacesAndTheTeamsFollow) {
    const Standings plain =
        compute_standings(race_entries(), finishes({1, 5, 2, 6}), two_to_score());
    ASSERT_EQ(plain.teams[0].size(), 2u);
    EXPECT_EQ(plain.teams[0][0].team, "A");  // 1 + 3 = 4 against 2 + 4 = 6

    const Standings amended = compute_standings(race_entries(), finishes({1, 5, 2, 6}),
                                                two_to_score(), amendments_of("1,DQ,cut\n"));
    std::vector<std::pair<int, int>> places;  // place, bib
    for (const auto& row : amended.individuals) {
        places.emplace_back(row.place, row.bib);
    }
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{1, 5}, {2, 2}, {3, 6}}));
    ASSERT_EQ(amended.teams[0].size(), 2u);
    EXPECT_EQ(amended.teams[0][0].team, "B");  // 1 + 3 = 4
    EXPECT_EQ(*amended.teams[0][0].points, 4);
    EXPECT_FALSE(amended.teams[0][1].complete());  // A has one runner left
    ASSERT_FALSE(amended.non_finishers.empty());
    EXPECT_EQ(amended.non_finishers[0].bib, 1);
    EXPECT_EQ(amended.non_finishers[0].status, NonFinish::Disqualified);
    EXPECT_EQ(amended.non_finishers[0].reason, "cut");
    EXPECT_EQ(amended.amendments, std::vector<std::string>{"bib 1 (A1) DQ: taken out of place 1"});
}

TEST(Amended, APlaceCorrectionTheNonFinishersAndTheRunnersNeverSeen) {
    const Standings standings =
        compute_standings(race_entries(), finishes({1, 5, 2, 6}), two_to_score(),
                          amendments_of("2,7\n3,DNF\n4,DNS\n9,DQ,no number\n40,1\n"));
    EXPECT_EQ(standings.individuals[1].bib, 7);
    EXPECT_EQ(standings.individuals[1].name, "B3");
    EXPECT_EQ(standings.individuals[1].note, "amended: the timer had bib 5");
    struct Expected {
        int bib;
        NonFinish status;
    };
    const Expected expected[] = {
        {3, NonFinish::DidNotFinish},     {4, NonFinish::DidNotStart},
        {9, NonFinish::Disqualified},     {5, NonFinish::NoFinishRecorded},
        {8, NonFinish::NoFinishRecorded},
    };
    ASSERT_EQ(standings.non_finishers.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(standings.non_finishers[i].bib, expected[i].bib) << i;
        EXPECT_EQ(standings.non_finishers[i].status, expected[i].status) << i;
    }
    EXPECT_EQ(standings.amendments,
              (std::vector<std::string>{"place 2: bib 7 (B3), not bib 5", "bib 3 (A3) DNF",
                                        "bib 4 (A4) DNS", "bib 9 (U) DQ"}));
    ASSERT_EQ(standings.warnings.size(), 1u);
    EXPECT_NE(standings.warnings[0].find("place 40 is past the last place (4): not applied"),
              std::string::npos);
}

TEST(Amended, EveryOutputSaysWhichAmendmentsWereApplied) {
    const Standings standings = compute_standings(race_entries(), finishes({1, 5, 2, 6}),
                                                  two_to_score(), amendments_of("1,DQ,cut\n2,8\n"));
    const std::string outputs[] = {render_text(standings, {"Race"}),
                                   render_html(standings, {"Race"}),
                                   render_individual_csv(standings)};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output);
        EXPECT_NE(output.find("cut"), std::string::npos);
    }
    EXPECT_NE(outputs[0].find("Amendments applied\nplace 2: bib 8 (B4), not bib 5\n"
                              "bib 1 (A1) DQ: taken out of place 1\n"),
              std::string::npos)
        << outputs[0];
    EXPECT_NE(outputs[1].find("<li>place 2: bib 8 (B4), not bib 5</li>"), std::string::npos);
    EXPECT_NE(outputs[2].find("\n1,8,B4,B,,1,10:02.0,,,amended: the timer had bib 5\n"),
              std::string::npos)
        << outputs[2];
    EXPECT_NE(outputs[2].find("\n,1,A1,A,,,,,DQ,cut\n"), std::string::npos);
}

}  // namespace
}  // namespace talvorn::results
