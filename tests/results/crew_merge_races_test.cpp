// SPDX-License-Identifier: GPL-3.0-or-later
// The crew's merge on simulated cross-country races: many small faults at
// once, as a race brings them, through the stations' own journals.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "results/crew_merge.hpp"
#include "results/merge_inputs.hpp"
#include "support/crew_simulation.hpp"
#include "support/finish_crossings.hpp"

namespace talvorn::results {
namespace {

using testing::kSimulatedGunUs;

Station station(const std::string& name, StationRole role, const std::string& text) {
    auto read = station_from_journal({name, role, name + ".journal"}, text);
    EXPECT_TRUE(std::holds_alternative<Station>(read));
    return std::get<Station>(std::move(read));
}

// A chute that lets one runner in fifty by makes the bib check run on
// nearly every race, its findings out of step order, and run again after
// doubtful presses are taken in: the merge must stay within its own steps
// (the sanitizer build reads every index) and tell every place it names.
TEST(CrewMergeRaces, SimulatedPackRacesMergeWithinTheirOwnPlaces) {
    std::mt19937 random(1);
    for (int r = 0; r < 24; ++r) {
        const auto field =
            testing::cross_country_field(random, 100 + static_cast<int>(random() % 301));
        std::vector<std::int64_t> crossings;
        std::vector<int> bibs;
        for (const auto& c : field.runners) {
            crossings.push_back(kSimulatedGunUs + static_cast<std::int64_t>(c.at_s * 1e6));
            bibs.push_back(c.bib);
        }
        const auto primary = testing::press_for(crossings, {0.16, 0.04, 0.02, 0.005}, random);
        const auto backup = testing::press_for(crossings, {0.22, 0.06, 0.02, 0.005}, random);
        const auto chute = testing::enter_bibs(crossings, bibs, 0.02, random);
        const std::vector<Station> stations = {
            station("finish", StationRole::Times, primary.journal.text()),
            station("backup", StationRole::Times, backup.journal.text()),
            station("chute", StationRole::Bibs, chute.journal.text())};
        const auto merged = merge_stations(stations, std::string("finish"));
        ASSERT_TRUE(std::holds_alternative<MergedRace>(merged)) << "race " << r;
        const auto& race = std::get<MergedRace>(merged);
        std::size_t presses = 0;
        for (const auto& s : stations) {
            presses += s.streams.times.size();
        }
        EXPECT_LE(race.places.size(), presses + stations[2].streams.bibs.size()) << "race " << r;
        for (const auto& c : race.conflicts) {
            EXPECT_GE(c.place, 0) << "race " << r << ": " << c.why;
            EXPECT_LE(c.place, static_cast<int>(race.places.size()) + 1)
                << "race " << r << ": " << c.why;
        }
    }
}

}  // namespace
}  // namespace talvorn::results
