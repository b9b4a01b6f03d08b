// SPDX-License-Identifier: GPL-3.0-or-later
// The crew's merge: two timers pressing for the same runners on machines whose
// clocks disagree, and a chute recorder entering the bibs in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "results/crew_merge.hpp"
#include "results/merge_inputs.hpp"
#include "support/case_names.hpp"
#include "support/station_journal.hpp"

namespace talvorn::results {
namespace {

using testing::StationJournalWriter;

constexpr std::int64_t kGunUs = 600'000'000;  // true time of the gun
constexpr std::int64_t kPrimaryStartUs = kGunUs + 300'000;
constexpr std::int64_t kBackupStartUs = kGunUs + 650'000;

// What each station's hand does wrong, by runner (0-based).
struct Slips {
    std::set<int> missed;
    std::set<int> doubled;
};

struct CrewPlan {
    int runners = 120;
    Slips primary;
    Slips backup;
    std::set<int> bibs_missed;
    std::set<int> close;  // runners close_gap_s behind the runner before
    double close_gap_s = 0.2;
    double chute_service_s = 1.5;    // the chute recorder's quickest entry
    double chute_walk_spread_s = 0;  // how much longer than 25 s a runner's walk may take
    std::set<int> backup_late;       // runners the backup presses for 0.15 s later than usual
    bool bibs_station = true;
    bool backup_timer = true;
    StationRole primary_role = StationRole::Times;
};

struct Crew {
    std::vector<Station> stations;
    std::vector<int> bibs;            // by finish order
    std::vector<int> primary_tenths;  // the primary's reading had it pressed for each runner
};

Station station(const std::string& name, StationRole role, const std::string& text) {
    auto read = station_from_journal({name, role, name + ".journal"}, text);
    EXPECT_TRUE(std::holds_alternative<Station>(read));
    return std::get<Station>(std::move(read));
}

// A field in packs: half the gaps under a second.
Crew make_crew(const CrewPlan& plan) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    StationJournalWriter primary({5'000'000'000, 0});
    StationJournalWriter backup({123'456'789'000, 2'500'000});
    StationJournalWriter chute({-400'000'000, -1'200'000});
    primary.start_clock(kPrimaryStartUs);
    backup.start_clock(kBackupStartUs);
    Crew crew;
    std::int64_t cross = kGunUs + 15 * 60'000'000LL;
    std::int64_t chute_free = 0;
    std::vector<int> bibs;
    for (int bib = 1; bib <= plan.runners; ++bib) {
        bibs.push_back(bib);
    }
    std::shuffle(bibs.begin(), bibs.end(), random);
    for (int k = 0; k < plan.runners; ++k) {
        double gap_s = unit(random) < 0.5 ? 0.15 + 0.8 * unit(random) : 1 + 6 * unit(random);
        if (plan.close.contains(k)) {
            gap_s = plan.close_gap_s;
        } else if (plan.close.contains(k + 1) || plan.close.contains(k - 1)) {
            gap_s = std::max(gap_s, 2.0);  // the two close ones come alone
        }
        cross += static_cast<std::int64_t>(gap_s * 1e6);
        const std::int64_t p_press =
            cross + 150'000 + static_cast<std::int64_t>(40'000 * unit(random));
        const std::int64_t b_press =
            cross + 200'000 + static_cast<std::int64_t>(60'000 * unit(random));
        const std::int64_t b_late = plan.backup_late.contains(k) ? 150'000 : 0;
        crew.bibs.push_back(bibs[static_cast<std::size_t>(k)]);
        crew.primary_tenths.push_back(static_cast<int>((p_press - kPrimaryStartUs) / 100'000));
        if (!plan.primary.missed.contains(k)) {
            primary.press(p_press);
        }
        if (plan.primary.doubled.contains(k)) {
            primary.press(p_press + 120'000);
        }
        if (plan.backup_timer && !plan.backup.missed.contains(k)) {
            backup.press(b_press + b_late);
        }
        if (plan.backup.doubled.contains(k)) {
            backup.press(b_press + 140'000);
        }
        // The chute recorder takes the runners in order, 1.5 s a bib at best.
        const double walk_s =
            25 + (plan.chute_walk_spread_s > 0 ? plan.chute_walk_spread_s * unit(random) : 0);
        chute_free = std::max(chute_free, cross + static_cast<std::int64_t>(walk_s * 1e6)) +
                     static_cast<std::int64_t>(plan.chute_service_s * 1e6);
        if (!plan.bibs_missed.contains(k)) {
            if (plan.bibs_station) {
                chute.click(chute_free, bibs[static_cast<std::size_t>(k)]);
            } else if (plan.primary_role == StationRole::Full) {
                primary.click(p_press + 3'000'000 + k * 1000, bibs[static_cast<std::size_t>(k)]);
            }
        }
    }
    crew.stations.push_back(station("finish", plan.primary_role, primary.text()));
    if (plan.backup_timer) {
        crew.stations.push_back(station("backup", StationRole::Times, backup.text()));
    }
    if (plan.bibs_station) {
        crew.stations.push_back(station("chute", StationRole::Bibs, chute.text()));
    }
    return crew;
}

MergedRace merged(const Crew& crew, std::optional<std::string> primary = std::nullopt) {
    auto result = merge_stations(crew.stations, primary);
    EXPECT_TRUE(std::holds_alternative<MergedRace>(result)) << std::get<std::string>(result);
    return std::holds_alternative<MergedRace>(result) ? std::get<MergedRace>(result) : MergedRace{};
}

int tenths_of(const timer::FinishSlot& slot) {
    return slot.minutes * 600 + slot.seconds_tenths;
}

// Places whose bib is the runner's and whose time is within a tenth of the
// primary's had it pressed.
int right_places(const Crew& crew, const MergedRace& race) {
    int right = 0;
    for (std::size_t k = 0; k < race.places.size() && k < crew.bibs.size(); ++k) {
        const auto& slot = race.places[k];
        if (slot.bib == crew.bibs[k] && std::abs(tenths_of(slot) - crew.primary_tenths[k]) <= 1) {
            ++right;
        }
    }
    return right;
}

std::vector<std::string> conflict_lines(const MergedRace& race) {
    std::vector<std::string> lines;
    for (const auto& c : race.conflicts) {
        lines.push_back("place " + std::to_string(c.place) + " " + c.took + " | " + c.why);
    }
    return lines;
}

bool told_at(const MergedRace& race, int place, const std::string& words) {
    return std::any_of(race.conflicts.begin(), race.conflicts.end(), [&](const Conflict& c) {
        return c.place == place &&
               (c.why + " " + c.took + " " + c.recorded).find(words) != std::string::npos;
    });
}

TEST(CrewMerge, AgreeingStationsMergeToTheRaceWithNothingToTell) {
    const Crew crew = make_crew({});
    const MergedRace race = merged(crew);
    EXPECT_EQ(race.primary, "finish");
    EXPECT_EQ(race.backup, "backup");
    ASSERT_EQ(race.places.size(), crew.bibs.size());
    EXPECT_EQ(right_places(crew, race), 120);
    for (std::size_t k = 0; k < race.places.size(); ++k) {
        EXPECT_EQ(tenths_of(race.places[k]), crew.primary_tenths[k]) << k;
    }
    EXPECT_EQ(race.matched, 120);
    EXPECT_TRUE(race.conflicts.empty()) << ::testing::PrintToString(conflict_lines(race));
    // The backup's monotonic clock stands 118456.789 s ahead of the primary's,
    // and its hand is some 0.06 s slower.
    ASSERT_TRUE(race.offset_s.has_value());
    EXPECT_NEAR(*race.offset_s, -118456.789 - 0.06, 0.03);
}

struct SlipCase {
    const char* name;
    void (*slip)(CrewPlan&);
    int place;          // where the conflict is told
    const char* words;  // part of what it says
    int right;          // places right after the merge
    int places;         // places merged
};

class CrewMergeSlips : public ::testing::TestWithParam<SlipCase> {};

TEST_P(CrewMergeSlips, EachSlipIsMendedWhereTheStationsShowItAndTold) {
    const SlipCase& c = GetParam();
    CrewPlan plan;
    c.slip(plan);
    const Crew crew = make_crew(plan);
    const MergedRace race = merged(crew);
    EXPECT_EQ(static_cast<int>(race.places.size()), c.places)
        << ::testing::PrintToString(conflict_lines(race));
    EXPECT_EQ(right_places(crew, race), c.right);
    EXPECT_TRUE(told_at(race, c.place, c.words)) << ::testing::PrintToString(conflict_lines(race));
}

INSTANTIATE_TEST_SUITE_P(
    Slips, CrewMergeSlips,
    ::testing::Values(SlipCase{"primary_missed", [](CrewPlan& p) { p.primary.missed = {40}; }, 41,
                               "finish missed it", 120, 120},
                      SlipCase{"backup_missed", [](CrewPlan& p) { p.backup.missed = {40}; }, 41,
                               "backup missed it", 120, 120},
                      SlipCase{"primary_double", [](CrewPlan& p) { p.primary.doubled = {40}; }, 42,
                               "pressed twice", 120, 120},
                      SlipCase{"backup_double", [](CrewPlan& p) { p.backup.doubled = {40}; }, 42,
                               "pressed twice", 120, 120},
                      SlipCase{"both_missed_different_runners",
                               [](CrewPlan& p) {
                                   p.primary.missed = {10, 70};
                                   p.backup.missed = {30};
                               },
                               71, "finish missed it", 120, 120},
                      SlipCase{"close_runners_backup_missed_one",
                               [](CrewPlan& p) {
                                   p.close = {41};
                                   p.backup.missed = {41};
                                   // The chute keeps up but for the pair.
                                   p.chute_service_s = 0.9;
                               },
                               42, "kept: the bibs show a runner here", 120, 120},
                      SlipCase{"close_runners_primary_missed_one",
                               [](CrewPlan& p) {
                                   p.close = {41};
                                   p.primary.missed = {41};
                                   p.chute_service_s = 0.9;
                               },
                               42, "the bibs show a runner here", 120, 120},
                      // Which of two runners 0.2 s apart the chute let by its
                      // stamps cannot say: both places are named in doubt.
                      SlipCase{"bib_missed_of_two_runners_that_close",
                               [](CrewPlan& p) {
                                   p.close = {41};
                                   p.bibs_missed = {41};
                                   p.chute_service_s = 0.9;
                               },
                               41, "places 41 to 42 are in doubt", 118, 120},
                      SlipCase{"a_pack_queues_at_the_chute",
                               [](CrewPlan& p) {
                                   for (int k = 40; k < 56; ++k) {
                                       p.close.insert(k);
                                   }
                                   p.close_gap_s = 0.3;
                                   p.primary.missed = {45};
                               },
                               46, "finish missed it", 120, 120},
                      SlipCase{"bib_missed", [](CrewPlan& p) { p.bibs_missed = {60}; }, 61,
                               "without a bib", 119, 120},
                      // A sprint one timer pressed once for, and a bib let by
                      // later: the bibs are as many as the sure presses, but
                      // the queue shows the runner let by, so the lone press
                      // is a runner's.
                      SlipCase{"sprint_primary_missed_one_and_a_bib_let_by",
                               [](CrewPlan& p) {
                                   p.close = {41};
                                   p.close_gap_s = 0.1;
                                   p.primary.missed = {41};
                                   p.bibs_missed = {80};
                               },
                               81, "without a bib", 119, 120},
                      // A runner no timer pressed for: the chute's bib stands
                      // at its place without a time, every other place right.
                      SlipCase{"runner_both_timers_missed",
                               [](CrewPlan& p) {
                                   p.primary.missed = {60};
                                   p.backup.missed = {60};
                               },
                               61, "the timers missed one", 119, 120},

                      // Twelve runners 0.3 s apart, both timers pressing twice
                      // inside the pack: every runner's press stays.
                      SlipCase{"pack_of_twelve_with_doubles",
                               [](CrewPlan& p) {
                                   for (int k = 41; k <= 51; ++k) {
                                       p.close.insert(k);
                                   }
                                   p.close_gap_s = 0.3;
                                   p.primary.doubled = {43, 47};
                                   p.backup.doubled = {45};
                               },
                               45, "pressed twice", 120, 120},
                      // A sprint finish: two runners 0.1 s apart, one timer
                      // pressing for one of them only. The stamps cannot tell
                      // that from a double press; the chute's count does.
                      SlipCase{"sprint_primary_missed_one",
                               [](CrewPlan& p) {
                                   p.close = {41};
                                   p.close_gap_s = 0.1;
                                   p.primary.missed = {41};
                               },
                               42, "the bibs show a runner here", 120, 120},
                      SlipCase{"sprint_backup_missed_one",
                               [](CrewPlan& p) {
                                   p.close = {41};
                                   p.close_gap_s = 0.1;
                                   p.backup.missed = {41};
                               },
                               42, "the bibs show a runner here", 120, 120},
                      // Twenty runners 0.2 s apart queueing at the chute, both
                      // timers missing runners and pressing twice among them.
                      SlipCase{"pack_of_twenty_misses_and_doubles",
                               [](CrewPlan& p) {
                                   for (int k = 31; k <= 49; ++k) {
                                       p.close.insert(k);
                                   }
                                   p.close_gap_s = 0.2;
                                   p.primary.missed = {33, 41};
                                   p.backup.missed = {37};
                                   p.primary.doubled = {45};
                                   p.backup.doubled = {35};
                                   p.chute_service_s = 2.2;
                               },
                               42, "the bibs show a runner here", 120, 120},
                      // A runner both timers missed and a double press: the
                      // count of bibs agrees with the presses by chance. With
                      // a chute that keeps up the stream check is sure of it.
                      SlipCase{"both_missed_one_and_a_double",
                               [](CrewPlan& p) {
                                   p.primary.missed = {30};
                                   p.backup.missed = {30};
                                   p.primary.doubled = {80};
                                   p.chute_service_s = 0.9;
                               },
                               31, "without a time", 119, 120},
                      // Behind a chute of 1.5 s a bib most clicks queue and
                      // the check is not sure; weighed with the double press
                      // beside the time it finds without a bib, the queue
                      // places the runner missed (a place off, told in doubt).
                      SlipCase{"both_missed_one_and_a_double_chute_queues",
                               [](CrewPlan& p) {
                                   p.primary.missed = {30};
                                   p.backup.missed = {30};
                                   p.primary.doubled = {80};
                               },
                               32, "places 31 to 32 are in doubt", 118, 120},
                      // A runner both timers missed and a bib let by 50
                      // places on: the count agrees with nothing in doubt.
                      // Where the chute queues the check is not sure and the
                      // stretch is told; where it keeps up the check mends it.
                      SlipCase{"both_missed_one_and_a_bib_let_by",
                               [](CrewPlan& p) {
                                   p.primary.missed = {30};
                                   p.backup.missed = {30};
                                   p.bibs_missed = {80};
                               },
                               31, "places 31 to 81 are in doubt", 30, 119},
                      SlipCase{"both_missed_one_and_a_bib_let_by_chute_keeps_up",
                               [](CrewPlan& p) {
                                   p.primary.missed = {30};
                                   p.backup.missed = {30};
                                   p.bibs_missed = {80};
                                   p.chute_service_s = 0.9;
                               },
                               31, "without a time", 117, 120},
                      SlipCase{"double_without_bibs",
                               [](CrewPlan& p) {
                                   p.primary.doubled = {40};
                                   p.bibs_station = false;
                               },
                               42, "a double press", 0, 120}),
    testing::CaseName());

// The figures line of the conflicts: a double is a press the merge left out
// as one, and a place filled is one the primary missed that the backup timed;
// a lone press the bibs kept as a runner is neither a double nor, from the
// primary, a fill.
struct FiguresCase {
    const char* name;
    void (*slip)(CrewPlan&);
    int doubles;
    int filled;
};

class CrewMergeFigures : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(CrewMergeFigures, DoublesCountThePressesLeftOutAndFilledThePlacesTheBackupTimed) {
    const FiguresCase& c = GetParam();
    CrewPlan plan;
    c.slip(plan);
    const Crew crew = make_crew(plan);
    const MergedRace race = merged(crew);
    const auto left_out =
        std::count_if(race.conflicts.begin(), race.conflicts.end(),
                      [](const Conflict& k) { return k.took.starts_with("nothing:"); });
    EXPECT_EQ(race.doubles, c.doubles) << ::testing::PrintToString(conflict_lines(race));
    EXPECT_EQ(race.doubles, left_out) << ::testing::PrintToString(conflict_lines(race));
    EXPECT_EQ(race.filled, c.filled) << ::testing::PrintToString(conflict_lines(race));
    const std::string heading = conflicts_text(race).substr(0, conflicts_text(race).find('\n'));
    EXPECT_NE(heading.find(std::to_string(c.filled) + " filled from backup, " +
                           std::to_string(c.doubles) + " double presses)"),
              std::string::npos)
        << heading;
}

INSTANTIATE_TEST_SUITE_P(
    Figures, CrewMergeFigures,
    ::testing::Values(
        FiguresCase{"agreeing", [](CrewPlan&) {}, 0, 0},
        FiguresCase{"primary_missed", [](CrewPlan& p) { p.primary.missed = {40}; }, 0, 1},
        FiguresCase{"primary_double", [](CrewPlan& p) { p.primary.doubled = {40}; }, 1, 0},
        FiguresCase{"backup_double", [](CrewPlan& p) { p.backup.doubled = {40}; }, 1, 0},
        FiguresCase{"double_without_bibs",
                    [](CrewPlan& p) {
                        p.primary.doubled = {40};
                        p.bibs_station = false;
                    },
                    1, 0},
        FiguresCase{"pack_of_twelve_with_doubles",
                    [](CrewPlan& p) {
                        for (int k = 41; k <= 51; ++k) {
                            p.close.insert(k);
                        }
                        p.close_gap_s = 0.3;
                        p.primary.doubled = {43, 47};
                        p.backup.doubled = {45};
                    },
                    3, 0},
        // A doubtful press the bibs took in as a runner: no double.
        FiguresCase{"kept_by_the_bibs_primary_pressed_both",
                    [](CrewPlan& p) {
                        p.close = {41};
                        p.backup.missed = {41};
                        p.chute_service_s = 0.9;
                    },
                    0, 0},
        FiguresCase{"kept_by_the_bibs_backup_pressed_both",
                    [](CrewPlan& p) {
                        p.close = {41};
                        p.primary.missed = {41};
                        p.chute_service_s = 0.9;
                    },
                    0, 1},
        FiguresCase{"sprint_kept_and_a_double_left_out",
                    [](CrewPlan& p) {
                        p.close = {41};
                        p.close_gap_s = 0.1;
                        p.primary.missed = {41};
                        p.primary.doubled = {80};
                    },
                    1, 1}),
    testing::CaseName());

struct ChutePackCase {
    const char* name;
    int first;      // the pack's first runner (0-based)
    int size;       // runners in it, each close_gap_s behind the one before
    double gap_s;   // between the pack's runners
    double walk_s;  // how much the walks through the chute differ
    double service_s;
};

class ChutePacks : public ::testing::TestWithParam<ChutePackCase> {};

// Every runner pressed by both timers and entered once at the chute: however
// the chute's lag climbs in the pack and drains after it, each bib is its place's.
TEST_P(ChutePacks, EveryPlaceRightWhenTheChuteEnteredEveryRunner) {
    const ChutePackCase& c = GetParam();
    CrewPlan plan;
    for (int k = c.first; k < c.first + c.size; ++k) {
        plan.close.insert(k);
    }
    plan.close_gap_s = c.gap_s;
    plan.chute_walk_spread_s = c.walk_s;
    plan.chute_service_s = c.service_s;
    const Crew crew = make_crew(plan);
    const MergedRace race = merged(crew);
    ASSERT_EQ(race.places.size(), crew.bibs.size());
    EXPECT_EQ(right_places(crew, race), 120) << ::testing::PrintToString(conflict_lines(race));
    EXPECT_TRUE(race.conflicts.empty()) << ::testing::PrintToString(conflict_lines(race));
}

INSTANTIATE_TEST_SUITE_P(
    Packs, ChutePacks,
    ::testing::Values(ChutePackCase{"six_climbing", 40, 6, 0.3, 0, 1.5},
                      ChutePackCase{"six_walks_differ", 40, 6, 0.3, 10, 1.8},
                      ChutePackCase{"twenty_slow_hand", 30, 20, 0.4, 0, 2.5},
                      ChutePackCase{"twenty_walks_differ", 30, 20, 0.4, 10, 2.2},
                      ChutePackCase{"walks_differ_everywhere", 0, 0, 0.3, 10, 1.8}),
    testing::CaseName());

TEST(CrewMerge, ADoublePressKeepsItsFirstPressWhicheverTheBackupLinesUpWith) {
    CrewPlan plan;
    plan.primary.doubled = {40};
    plan.backup_late = {40};  // the backup's press nearer the second
    const Crew crew = make_crew(plan);
    const MergedRace race = merged(crew);
    ASSERT_EQ(race.places.size(), 120u);
    EXPECT_EQ(tenths_of(race.places[40]), crew.primary_tenths[40]);
    EXPECT_TRUE(told_at(race, 42, "pressed twice"))
        << ::testing::PrintToString(conflict_lines(race));
}

// A bib let by in a pack the chute queues for: each runner takes the
// recorder a service, so the gap it leaves in the chute's entries says where
// it was let by; where it cannot say, the conflict names the places in doubt.
TEST(CrewMerge, ABibLetByInAQueueIsPlacedByTheQueueOrNamesThePlacesInDoubt) {
    CrewPlan plan;
    for (int k = 41; k <= 55; ++k) {
        plan.close.insert(k);
    }
    plan.close_gap_s = 0.3;
    plan.bibs_missed = {48};
    const Crew crew = make_crew(plan);
    const MergedRace race = merged(crew);
    EXPECT_EQ(right_places(crew, race), 119);
    bool named = false;
    for (const auto& c : race.conflicts) {
        if (c.took != "the time without a bib (0000)") {
            continue;
        }
        int first = c.place;
        int last = c.place;
        const auto at = c.why.find("; places ");
        if (at != std::string::npos) {
            ASSERT_EQ(
                std::sscanf(c.why.c_str() + at, "; places %d to %d are in doubt", &first, &last),
                2);
            EXPECT_LE(first, c.place);
            EXPECT_GE(last, c.place);
        }
        named = named || (first <= 49 && 49 <= last);
    }
    EXPECT_TRUE(named) << ::testing::PrintToString(conflict_lines(race));
}

// A runner both timers missed in a pack the chute queues for: its entries
// come a service apart whoever is missing, so the conflict names the places
// in doubt, and no place is paired silently.
TEST(CrewMerge, ARunnerBothTimersMissedInAQueueNamesThePlacesInDoubt) {
    CrewPlan plan;
    for (int k = 40; k < 56; ++k) {
        plan.close.insert(k);
    }
    plan.close_gap_s = 0.3;
    plan.primary.missed = {48};
    plan.backup.missed = {48};
    const Crew crew = make_crew(plan);
    const MergedRace race = merged(crew);
    ASSERT_EQ(race.places.size(), 120u);
    bool named = false;
    for (const auto& c : race.conflicts) {
        if (c.took != "the bib without a time") {
            continue;
        }
        int first = c.place;
        int last = c.place;
        if (const auto at = c.why.find("; places "); at != std::string::npos) {
            ASSERT_EQ(
                std::sscanf(c.why.c_str() + at, "; places %d to %d are in doubt", &first, &last),
                2);
        }
        named = named || (first <= 49 && 49 <= last);
    }
    EXPECT_TRUE(named) << ::testing::PrintToString(conflict_lines(race));
    // Before the pack and after it the chute's stamps are sure.
    for (std::size_t k : {20u, 39u, 75u, 119u}) {
        EXPECT_EQ(race.places[k].bib, crew.bibs[k]) << k;
        EXPECT_LE(std::abs(tenths_of(race.places[k]) - crew.primary_tenths[k]), 1) << k;
    }
}

TEST(CrewMerge, BibsComeFromTheFullStationsClicksWithoutAChuteRecorder) {
    CrewPlan plan;
    plan.bibs_station = false;
    plan.primary_role = StationRole::Full;
    plan.primary.missed = {50};
    const Crew crew = make_crew(plan);
    const MergedRace race = merged(crew);
    EXPECT_EQ(race.bib_sources, std::vector<std::string>{"finish"});
    EXPECT_EQ(right_places(crew, race), 120) << ::testing::PrintToString(conflict_lines(race));
}

TEST(CrewMerge, ThePrimaryIsTheFirstTimerToStartUnlessNamed) {
    Crew crew = make_crew({});
    EXPECT_EQ(merged(crew).primary, "finish");
    std::swap(crew.stations[0], crew.stations[1]);
    EXPECT_EQ(merged(crew).primary, "finish");  // not the order given
    std::swap(crew.stations[0], crew.stations[1]);
    const MergedRace named = merged(crew, std::string("backup"));
    EXPECT_EQ(named.primary, "backup");
    EXPECT_EQ(named.backup, "finish");
    const auto bibs = merge_stations(crew.stations, std::string("chute"));
    ASSERT_TRUE(std::holds_alternative<std::string>(bibs));
    EXPECT_EQ(std::get<std::string>(bibs),
              "--primary chute names no full or times station among the journals");
    const auto none = merge_stations({crew.stations[2]}, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(none));
}

TEST(CrewMerge, ALoneTimerStandsAsItIs) {
    CrewPlan plan;
    plan.backup_timer = false;
    plan.primary.missed = {50};
    const Crew crew = make_crew(plan);
    const MergedRace race = merged(crew);
    EXPECT_EQ(race.backup, "");
    EXPECT_EQ(race.places.size(), 120u);
    // The chute's queue places the missing time as near runner 51 as the
    // chute's lag lets it.
    const bool told =
        std::any_of(race.conflicts.begin(), race.conflicts.end(), [](const Conflict& c) {
            return c.place >= 41 && c.place <= 61 && c.took == "the bib without a time";
        });
    EXPECT_TRUE(told) << ::testing::PrintToString(conflict_lines(race));
}

struct SourceCase {
    const char* name;
    const char* operand;
    const char* error;  // "" when it parses
};

class StationSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(StationSources, NameRoleAndFileOrAPlainMessage) {
    const auto parsed = parse_station_source(GetParam().operand);
    if (std::string(GetParam().error).empty()) {
        ASSERT_TRUE(std::holds_alternative<StationSource>(parsed));
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_NE(std::get<std::string>(parsed).find(GetParam().error), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operands, StationSources,
    ::testing::Values(SourceCase{"full", "finish=full:a/b.journal", ""},
                      SourceCase{"colon_in_file", "b-2=times:c:d.journal", ""},
                      SourceCase{"file_alone", "/media/stick/T1.journal", ""},
                      SourceCase{"file_with_equals", "a b=c:T1.journal", "cannot name a station"},
                      SourceCase{"bad_role", "a=judge:x", "must be full, times or bibs"},
                      SourceCase{"unnamable_file", "my journal.txt", "give it as NAME=ROLE:FILE"},
                      SourceCase{"long_name", "abcdefghijklmnopqrstuvwxyz0123456.journal",
                                 "give it as NAME=ROLE:FILE"},
                      SourceCase{"no_file", "a=full:", "is empty"}),
    testing::CaseName());

TEST(CrewMerge, TheResultsFileIsTheTimersOwnLineForm) {
    CrewPlan plan;
    plan.runners = 3;
    const MergedRace race = merged(make_crew(plan));
    const std::string text = merged_results_text(race);
    ASSERT_EQ(text.size(), 3u * 18u);
    EXPECT_EQ(text.substr(16, 2), "\r\n");
    EXPECT_NE(
        conflicts_text(race).find("merged 3 places: times from finish checked against backup"),
        std::string::npos)
        << conflicts_text(race);
}

}  // namespace
}  // namespace talvorn::results
