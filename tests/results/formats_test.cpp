// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/formats.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace talvorn::results {
namespace {

// Compares rendered text with exact strings, or for HTML with fragments that must or must not
// occur. The CSV and HTML tests share awkward_standings, whose names hold quotes, commas, markup
// and a line end, so each format has to protect the same data in its own way. The text test builds
// its own rows, because there the concern is column width.
TEST(RaceTime, MinutesBelowAnHourHoursFromAnHourOn) {
    // The values sit on both sides of each change of form: 599 tenths is still 0:59.9 and 600 is
    // 1:00.0, while 35999 is the last time without an hour. 37850 is 36000 for the hour, 1800 for
    // three minutes and 50 for five seconds.
    const std::pair<int, const char*> cases[] = {
        {1, "0:00.1"},      {599, "0:59.9"},      {600, "1:00.0"},      {7245, "12:04.5"},
        {35999, "59:59.9"}, {36000, "1:00:00.0"}, {37850, "1:03:05.0"}, {59999, "1:39:59.9"},
    };
    for (const auto& [tenths, text] : cases) {
        EXPECT_EQ(race_time(tenths), text) << tenths;
    }
    EXPECT_EQ(race_time(std::optional<int>{}), "");
    EXPECT_EQ(bib_text(kNoBib), "");
    EXPECT_EQ(bib_text(7), "7");
    EXPECT_EQ(bib_text(kUnknownRunner), "9999");
}

Standings awkward_standings() {
    Standings standings;
    IndividualRow row;
    row.place = 1;
    row.bib = 5;
    row.name = "Anna \"Nan\" <b>Lee</b> & 'co'";
    row.club = "Lee, Jr. & Sons";
    row.category = "Men <40>";
    row.category_place = 1;
    row.tenths = 7245;
    standings.individuals.push_back(row);
    IndividualRow nobody;
    nobody.place = 2;
    standings.individuals.push_back(nobody);
    standings.categories = {"Men <40>"};
    TeamRow team;
    team.category = "Men <40>";
    team.place = 1;
    team.club = "Lee, Jr. & Sons";
    team.points = 10;
    team.team = team.club;
    team.size = 4;
    for (int place = 1; place <= 4; ++place) {
        team.members.push_back({place, "R" + std::to_string(place), place, place, false});
    }
    TeamRow incomplete;
    incomplete.category = "Men <40>";
    incomplete.club = "Multi\nLine";
    incomplete.team = incomplete.club;
    incomplete.size = 4;
    incomplete.members.push_back({9, "R <9>", 5, 5, false});
    standings.teams = {{team, incomplete}};
    return standings;
}

TEST(CsvOutput, QuotesOnlyWhatRfc4180Needs) {
    const Standings standings = awkward_standings();
    EXPECT_EQ(
        render_individual_csv(standings),
        "place,bib,name,club,category,category_place,time,team_place,status,note\n"
        "1,5,\"Anna \"\"Nan\"\" <b>Lee</b> & 'co'\",\"Lee, Jr. & Sons\",Men <40>,1,12:04.5,,,\n"
        "2,,,,,,,,,\n");
    EXPECT_EQ(
        render_teams_csv(standings),
        "category,place,team,club,points,scorers,runners\n"
        "Men <40>,1,\"Lee, Jr. & Sons\",\"Lee, Jr. & Sons\",10,1 2 3 4,\"R1 1, R2 2, R3 3, R4 4\"\n"
        "Men <40>,,\"Multi\nLine\",\"Multi\nLine\",incomplete (1 of 4),5,R <9> 5\n");
}

TEST(HtmlOutput, EscapesEveryTextAndNeedsNothingOutside) {
    const std::string page = render_html(awkward_standings(), {"Race <\"1\"> & 'co'"});
    EXPECT_NE(page.find("<title>Race &lt;&quot;1&quot;&gt; &amp; &#39;co&#39;</title>"),
              std::string::npos);
    EXPECT_NE(page.find("<h1>Race &lt;&quot;1&quot;&gt; &amp; &#39;co&#39;</h1>"),
              std::string::npos);
    EXPECT_NE(page.find("Anna &quot;Nan&quot; &lt;b&gt;Lee&lt;/b&gt; &amp; &#39;co&#39;"),
              std::string::npos);
    EXPECT_NE(page.find("Lee, Jr. &amp; Sons"), std::string::npos);
    EXPECT_NE(page.find("<h2 class=\"category\">Men &lt;40&gt;</h2>"), std::string::npos);
    EXPECT_NE(page.find("R &lt;9&gt; 5"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("Men <40>"), std::string::npos);
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
    EXPECT_NE(page.find("@media print"), std::string::npos);
}

TEST(TextOutput, AlignsColumnsByCharactersNotBytes) {
    Standings standings;
    IndividualRow zoe;
    zoe.place = 1;
    zoe.bib = 12;
    zoe.name = "Zo\xC3\xAB";  // 3 characters, 4 bytes
    zoe.tenths = 600;
    IndividualRow bo;
    bo.place = 10;
    bo.bib = 3;
    bo.name = "Bob";
    bo.tenths = 36000;
    standings.individuals = {zoe, bo};
    standings.categories = {""};
    standings.teams = {{}};
    EXPECT_EQ(render_text(standings, {}),
              "place  bib  name  club  category  category_place       time\n"
              "    1   12  Zo\xC3\xAB                                      1:00.0\n"
              "   10    3  Bob                                   1:00:00.0\n");
}

}  // namespace
}  // namespace talvorn::results

namespace talvorn::results {
namespace {

TEST(HtmlOutput, OneSheetPerCategoryEachHeadedWithTheRaceDetails) {
    Standings standings;
    standings.categories = {"U20M", "Senior Women"};
    for (int i = 0; i < 4; ++i) {
        IndividualRow row;
        row.place = i + 1;
        row.bib = 10 + i;
        row.name = "Runner " + std::to_string(i);
        row.category = standings.categories[static_cast<std::size_t>(i % 2)];
        row.category_place = i / 2 + 1;
        row.tenths = 6000 + i;
        standings.individuals.push_back(row);
    }
    standings.teams = {{}, {}};
    PageHeading heading{"Cupar 5"};
    heading.date = "1 March 2026";
    heading.provisional_at = "14:02:11";
    heading.refresh_seconds = 10;
    const std::string page = render_html(standings, heading);
    const std::string header =
        "<header>\n<h1>Cupar 5</h1>\n<p class=\"details\">1 March 2026</p>\n"
        "<p class=\"provisional\">Provisional - updated 14:02:11</p>\n";
    std::vector<std::size_t> sheets;
    for (auto at = page.find("<section class=\"sheet\">\n" + header); at != std::string::npos;
         at = page.find("<section class=\"sheet\">\n" + header, at + 1)) {
        sheets.push_back(at);
    }
    ASSERT_EQ(sheets.size(), 3u);  // everyone, then each category
    const std::string u20 = page.substr(sheets[1], sheets[2] - sheets[1]);
    EXPECT_NE(u20.find("<h2 class=\"category\">U20M</h2>"), std::string::npos);
    EXPECT_NE(u20.find("Runner 0"), std::string::npos);
    EXPECT_NE(u20.find("Runner 2"), std::string::npos);
    EXPECT_EQ(u20.find("Runner 1"), std::string::npos);
    EXPECT_NE(page.substr(sheets[2]).find("<h2 class=\"category\">Senior Women</h2>"),
              std::string::npos);
    for (const char* rule : {".sheet{break-before:page}", "thead{display:table-header-group}",
                             "h1,h2,h3,header{break-after:avoid}", "word-break:normal"}) {
        EXPECT_NE(page.find(rule), std::string::npos) << rule;
    }
    EXPECT_EQ(page.find("anywhere"), std::string::npos);  // no word broken inside
    EXPECT_NE(page.find("<meta http-equiv=\"refresh\" content=\"10\">"), std::string::npos);
    // Final results: no reload, no "Provisional".
    const std::string final_page = render_html(standings, {"Cupar 5"});
    EXPECT_EQ(final_page.find("refresh"), std::string::npos);
    EXPECT_EQ(final_page.find("Provisional"), std::string::npos);
}

}  // namespace
}  // namespace talvorn::results
