// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/crew_address.hpp"

#include <gtest/gtest.h>

namespace talvorn::crew {
namespace {

TEST(CrewAddress, TakesTheAddressForms) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* crew;
    };
    const Case cases[] = {
        {"redis://127.0.0.1:7000/north", "127.0.0.1", 7000, "north"},
        {"redis://laptop/Crew_1", "laptop", 6379, "Crew_1"},
        {"redis://finish-laptop.local:6380/a-b", "finish-laptop.local", 6380, "a-b"},
        {"redis://[::1]:7001/x", "::1", 7001, "x"},
        {"redis://[fe80::1]/x", "fe80::1", 6379, "x"},
        {"redis://h:65535/abcdefghijklmnopqrstuvwxyz012345", "h", 65535,
         "abcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AddressParse parse = parse_crew_address(c.text);
        ASSERT_TRUE(parse.address) << parse.error;
        EXPECT_EQ(parse.address->host, c.host);
        EXPECT_EQ(parse.address->port, c.port);
        EXPECT_EQ(parse.address->crew, c.crew);
    }
}

TEST(CrewAddress, RefusesWhatIsNoAddressWithAPlainMessage) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"http://host/crew", "does not start with redis://"},
        {"host:6379/crew", "does not start with redis://"},
        {"redis://host", "names no crew"},
        {"redis://host/", "names no crew"},
        {"redis:///crew", "names no host"},
        {"redis://host:/crew", "empty port"},
        {"redis://host:0/crew", "not 1 to 65535"},
        {"redis://host:65536/crew", "not 1 to 65535"},
        {"redis://host:12a/crew", "not 1 to 65535"},
        {"redis://ho st/crew", "no host name or address"},
        {"redis://[::1/crew", "unclosed '['"},
        {"redis://[zz]/crew", "no IPv6 address"},
        {"redis://host/cr.ew", "crew name \"cr.ew\" is not 1 to 32"},
        {"redis://host/a/b", "crew name \"a/b\""},
        {"redis://host/abcdefghijklmnopqrstuvwxyz0123456", "is not 1 to 32"},
        {"redis://user:secret@host/crew", "never from the command line"},
        {"redis://:secret@host/crew", "never from the command line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AddressParse parse = parse_crew_address(c.text);
        EXPECT_FALSE(parse.address);
        EXPECT_NE(parse.error.find(c.says), std::string::npos) << parse.error;
    }
}

TEST(CrewAddress, APasswordInTheAddressIsNeverRepeatedInTheMessage) {
    const AddressParse parse = parse_crew_address("redis://:hunter2@host/crew");
    EXPECT_FALSE(parse.address);
    EXPECT_EQ(parse.error.find("hunter2"), std::string::npos) << parse.error;
}

TEST(CrewNames, AreOneToThirtyTwoSafeCharacters) {
    EXPECT_TRUE(is_valid_name("a"));
    EXPECT_TRUE(is_valid_name("Timer-2_b"));
    EXPECT_TRUE(is_valid_name(std::string(32, 'x')));
    for (const char* bad : {"", "a b", "a:b", "a*", "ü", "a\n", "../x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(is_valid_name(bad));
        EXPECT_FALSE(name_problem("station", bad).empty());
    }
    EXPECT_FALSE(is_valid_name(std::string(33, 'x')));
    EXPECT_TRUE(name_problem("station", "ok").empty());
}

TEST(CrewKeys, SitUnderTheCrewsName) {
    EXPECT_EQ(stations_key("north"), "talvorn:north:stations");
    EXPECT_EQ(station_info_key("north", "T1"), "talvorn:north:station:T1:info");
    EXPECT_EQ(station_journal_key("north", "T1"), "talvorn:north:station:T1:journal");
}

TEST(EntryIds, ReadBackAsWrittenAndOrderByRaceThenLine) {
    EXPECT_EQ(entry_id_text({3, 17}), "3-17");
    EXPECT_EQ(parse_entry_id("3-17"), (EntryId{3, 17}));
    EXPECT_EQ(parse_entry_id("18446744073709551615-1"), (EntryId{18446744073709551615u, 1}));
    for (const char* bad : {"", "3", "3-", "-3", "a-1", "1-b", "1-2-3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_entry_id(bad));
    }
    EXPECT_LT((EntryId{2, 900}), (EntryId{3, 1}));
    EXPECT_LT((EntryId{3, 1}), (EntryId{3, 2}));
}

}  // namespace
}  // namespace talvorn::crew
