// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as a crew station, on the headless backend, with a Redis
// server of the test's own.
#include <gtest/gtest.h>

#include "crew/crew_address.hpp"
#include "support/crew_station.hpp"
#include "support/headless_session.hpp"
#include "support/race_script.hpp"
#include "support/redis_server.hpp"

namespace talvorn::testing {
namespace {

void make_station(HeadlessSession& session, const RedisServer& server, crew::StationRole role) {
    session.services.crew = timer::CrewSetup{
        crew::StationSettings{*crew::parse_crew_address(server.address("north")).address, "S1",
                              role},
        std::nullopt, CrewStation::quick_options()};
}

// The publisher's link, seen from inside the script.
std::function<void(const screen::CellBuffer&)> wait_for_link(HeadlessSession& session,
                                                             crew::CrewLink link) {
    return [&session, link](const screen::CellBuffer&) {
        // A pass may be under way that began before the newest line was
        // synced, and it reports nothing behind: only a pass begun after now
        // has counted every line.
        const auto* publisher = session.program().state().publisher;
        const std::uint64_t passes_now = publisher != nullptr ? publisher->passes() : 0;
        EXPECT_TRUE(eventually([&] {
            return publisher != nullptr && publisher->passes() >= passes_now + 2 &&
                   publisher->status().link == link && publisher->status().behind == 0;
        }));
    };
}

TEST(CrewStationScreen, ABibsStationTypesABibOnAnotherPageWithoutTurningIt) {
    RedisServer server;
    HeadlessSession session;
    make_station(session, server, crew::StationRole::Bibs);
    session.terminal.click(15, 71).type("0001").enter().type("0999").enter();
    begin_race(session.terminal)
        .type("500")
        .then([](const screen::CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 2, 57, 8), "BIB #   ");
            EXPECT_EQ(text_at(cells, 3, 57, 8), "500_    ");
        })
        .enter()
        .then([](const screen::CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 3, 57, 8), "_       ");
            EXPECT_EQ(text_at(cells, 12, 76, 4), " 500");  // the bibs column's first row
        })
        .type("12")
        .key(screen::KeyName::Backspace)
        .type("7")
        .enter()  // bib 17, on the page shown
        .type("500")
        .enter()  // taken already: a bell, nothing assigned
        .then(wait_for_link(session, crew::CrewLink::Connected))
        .advance_us(600'000)
        .then([](const screen::CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 1, 59, 22), "CREW CONNECTED        ");
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    const timer::FinishTable& table = session.program().state().table;
    EXPECT_EQ(table.grid_page, 1);
    EXPECT_EQ(table.next_bib_slot, 3);
    EXPECT_EQ(table.slots[0].bib, 500);
    EXPECT_EQ(table.slots[1].bib, 17);
}

TEST(CrewStationScreen, AStationWithNoServerSaysOfflineAndTimesOn) {
    RedisServer server;
    server.kill_hard();
    HeadlessSession session;
    make_station(session, server, crew::StationRole::Times);
    begin_race(session.terminal)
        .click(6, 66)  // START
        .advance_hundredths(500)
        .space()
        .then([&session](const screen::CellBuffer&) {
            EXPECT_TRUE(eventually([&] {
                return session.program().state().publisher->status().link ==
                       crew::CrewLink::Offline;
            }));
        })
        .advance_us(600'000)
        .then([](const screen::CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 1, 59, 12), "CREW OFFLINE");
            EXPECT_EQ(attribute_at(cells, 1, 59), screen::kBlackOnLightRed);
            EXPECT_EQ(text_at(cells, 12, 64, 7), "00:05.0");
        })
        .type("12")  // digits mean nothing to a timer
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().table.next_time_slot, 2);
    EXPECT_EQ(session.program().state().table.next_bib_slot, 1);
}

TEST(CrewStationScreen, WithoutACrewTheMarksCellsStayBlank) {
    HeadlessSession session;
    begin_race(session.terminal)
        .type("500")
        .enter()
        .advance_us(600'000)
        .then([](const screen::CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 1, 57, 24), std::string(24, ' '));
            EXPECT_EQ(text_at(cells, 2, 57, 8), std::string(8, ' '));
            EXPECT_EQ(text_at(cells, 3, 57, 8), std::string(8, ' '));
        })
        .escape();
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().table.next_bib_slot, 1);
    EXPECT_EQ(session.program().state().publisher, nullptr);
}

}  // namespace
}  // namespace talvorn::testing
