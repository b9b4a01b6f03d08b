// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "screen/attribute.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/screens/crew_mark.hpp"
#include "timer/screens/typed_bib.hpp"

namespace talvorn::timer {
namespace {

using crew::CrewLink;
using crew::CrewStatus;

TEST(CrewMark, SaysHowTheStreamStandsInItsOwnCells) {
    struct Case {
        CrewStatus status;
        const char* text;
        screen::Attribute attribute;
    };
    const Case cases[] = {
        {{CrewLink::Connecting, 0, ""}, "CREW CONNECTING", screen::kBlackOnLightRed},
        {{CrewLink::Connected, 0, ""}, "CREW CONNECTED", screen::kGreyOnBlack},
        {{CrewLink::Connected, 1, ""}, "CREW 1 LINE BEHIND", screen::kBlackOnLightRed},
        {{CrewLink::Connected, 412, ""}, "CREW 412 LINES BEHIND", screen::kBlackOnLightRed},
        {{CrewLink::Connected, 5'000'000, ""}, "CREW 999999+ BEHIND", screen::kBlackOnLightRed},
        {{CrewLink::Offline, 0, "lost the crew server"}, "CREW OFFLINE", screen::kBlackOnLightRed},
        {{CrewLink::Offline, 1, ""}, "OFFLINE 1 BEHIND", screen::kBlackOnLightRed},
        {{CrewLink::Offline, 1234, ""}, "OFFLINE 1234 BEHIND", screen::kBlackOnLightRed},
        {{CrewLink::Offline, 999'999, ""}, "OFFLINE 999999 BEHIND", screen::kBlackOnLightRed},
        {{CrewLink::Offline, 5'000'000, ""}, "OFFLINE 999999+ BEHIND", screen::kBlackOnLightRed},
        {{CrewLink::NameInUse, 0, "another running station is named T1 in this crew"},
         "CREW NAME IN USE",
         screen::kBlackOnLightRed},
        {{CrewLink::Refused, 0, "127.0.0.1:6379 refused the crew password (WRONGPASS)"},
         "CREW REFUSED: PASSWORD",
         screen::kBlackOnLightRed},
        {{CrewLink::Refused, 0, "127.0.0.1:6379 needs a password: set ..."},
         "CREW REFUSED: PASSWORD",
         screen::kBlackOnLightRed},
        {{CrewLink::Refused, 0, "the crew server does not speak Redis"},
         "CREW REFUSED: SERVER",
         screen::kBlackOnLightRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = crew_mark_text(c.status);
        EXPECT_EQ(text.size(), static_cast<std::size_t>(kCrewMarkWidth));
        EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text);
        EXPECT_EQ(crew_mark_attribute(c.status), c.attribute);
    }
    // The mark stays off the clock box (column 65 on) only above it: line 1.
    EXPECT_EQ(kCrewMarkLine, 1);
    EXPECT_LE(kCrewMarkColumn + kCrewMarkWidth - 1, 80);
}

screen::KeyRecord data(char c) {
    return screen::KeyRecord{screen::kDataKey, static_cast<std::uint8_t>(c)};
}

TEST(TypedBib, DigitsAndBackspaceEditEnterEnds) {
    TypedBib entry;
    EXPECT_EQ(type_bib_key(entry, screen::KeyRecord{screen::kNormalEnd, 0}), TypedBibKey::Other);
    EXPECT_EQ(type_bib_key(entry, data(8)), TypedBibKey::Other);
    for (const char c : std::string("12345")) {
        EXPECT_EQ(type_bib_key(entry, data(c)), TypedBibKey::Taken);
    }
    EXPECT_EQ(entry.digits, "1234");  // four digits at most
    EXPECT_EQ(type_bib_key(entry, data(127)), TypedBibKey::Taken);
    EXPECT_EQ(type_bib_key(entry, data(8)), TypedBibKey::Taken);
    EXPECT_EQ(entry.digits, "12");
    EXPECT_EQ(type_bib_key(entry, data(' ')), TypedBibKey::Other);
    EXPECT_EQ(type_bib_key(entry, data('a')), TypedBibKey::Other);
    EXPECT_EQ(typed_bib_text(entry), "12_     ");
    EXPECT_EQ(type_bib_key(entry, screen::KeyRecord{screen::kNormalEnd, 0}), TypedBibKey::Enter);
}

TEST(TypedBib, GoesInAsAClickOnItsCellOnAnyPage) {
    FinishTable table;
    reset_for_new_race(table, 1, 999);
    ASSERT_EQ(table.grid_page, 1);
    // Bib 500 sits on page 2: its cell is 500 whatever page is shown.
    const auto assign = typed_bib_change(table, 500);
    ASSERT_TRUE(assign);
    ASSERT_TRUE(std::holds_alternative<AssignBib>(*assign));
    EXPECT_EQ(std::get<AssignBib>(*assign).cell, 500);
    EXPECT_FALSE(typed_bib_change(table, 1000));  // outside the race's bibs
    EXPECT_FALSE(typed_bib_change(table, 0));
    table.cell(500).bib = 0;  // already assigned: its cell is blank
    EXPECT_FALSE(typed_bib_change(table, 500));
}

}  // namespace
}  // namespace talvorn::timer
