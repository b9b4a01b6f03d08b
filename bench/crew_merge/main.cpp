// SPDX-License-Identifier: GPL-3.0-or-later
// The crew's merge on pack finishes: a primary and a backup timer pressing
// for the same crossings with their own reactions, slips and machine clocks,
// and a chute recorder entering the bibs in order. Every station's journal is
// written through the timer's own replay and read back as the desk reads it.
// Prints one "name value" line per figure:
//   crew_merge_primary_missed        primary misses of runners the backup pressed
//   crew_merge_filled_percent        of those, whose time is in the merge (within 15
//                                    places of its own)
//   crew_merge_doubles_planted       double presses of either timer
//   crew_merge_doubles_named         presses named as doubles and left out (a
//                                    press within a double's gap of a runner's
//                                    own may be one too)
//   crew_merge_times_lost            runners a timer pressed for whose time is
//                                    not in the merge (within 15 places of its own)
//   crew_merge_recorded              runners pressed by a timer and entered at the chute
//   crew_merge_right_percent         of those, places whose bib and time are right
//   crew_merge_ms_mean / _max        time per merge (journals read, merged, checked)
//
// --model road: fields built from road and trail finish logs instead of the
// cross-country model's packs (the default);
// --chute-miss P: the share of runners the chute recorder lets by unentered
// (default 0.005); --prefix NAME: the figures' names begin NAME_ instead;
// --misses: one line per primary miss not filled, per race's first wrong place,
// and per race with wrong places: how many, and how many bibs the chute missed.
//
//   talvorn_crew_merge_bench --logs DIR [--races N] [--seed S] [--chute-miss P] [--prefix NAME]
//   [--misses]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "results/crew_merge.hpp"
#include "results/merge_inputs.hpp"
#include "support/finish_crossings.hpp"
#include "support/race_log.hpp"
#include "support/slip_simulator.hpp"
#include "support/station_journal.hpp"

namespace {

using talvorn::results::StationRole;
using talvorn::testing::StationJournalWriter;

constexpr std::int64_t kGunUs = 600'000'000;
// A time is right within 0.2 s of what the primary would have read: two hands
// pressing for one runner differ by about that, and a filled place carries
// the backup's hand.
constexpr int kRightTenths = 2;

std::int64_t micros(double seconds) {
    return static_cast<std::int64_t>(seconds * 1e6);
}

// One timer's hand: its reaction to a crossing and how often it slips.
struct Hand {
    double reaction_s = 0.18;
    double reaction_spread_s = 0.04;
    double miss = 0.02;
    double twice = 0.005;
};

struct Timer {
    StationJournalWriter journal;
    std::int64_t start_us = 0;  // true time its clock started
    std::vector<bool> pressed;
    std::vector<std::int64_t> press_us;
    int doubles = 0;
};

talvorn::testing::StationMachine machine(std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    return {micros(100'000.0 * unit(random)), micros(6.0 * unit(random) - 3.0)};
}

Timer press_for(const std::vector<std::int64_t>& crossings, const Hand& hand,
                std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> reaction(hand.reaction_s, hand.reaction_spread_s);
    Timer timer{StationJournalWriter(machine(random)),
                kGunUs + micros(0.2 + 0.4 * unit(random)),
                {},
                {},
                0};
    timer.journal.start_clock(timer.start_us);
    std::int64_t last = 0;
    for (const std::int64_t cross : crossings) {
        // A finger presses no quicker than 0.05 s after its last press.
        const std::int64_t press =
            std::max(cross + micros(std::max(0.08, reaction(random))), last + 50'000);
        timer.press_us.push_back(press);
        const bool missed = unit(random) < hand.miss;
        timer.pressed.push_back(!missed);
        if (missed) {
            continue;
        }
        timer.journal.press(press);
        last = press;
        if (unit(random) < hand.twice) {
            last = press + micros(0.08 + 0.17 * unit(random));
            timer.journal.press(last);
            ++timer.doubles;
        }
    }
    return timer;
}

talvorn::results::Station read(const std::string& name, StationRole role, const std::string& text) {
    auto station = talvorn::results::station_from_journal({name, role, name}, text);
    if (!std::holds_alternative<talvorn::results::Station>(station)) {
        std::fprintf(stderr, "crew merge bench: %s's journal cannot be read: %s\n", name.c_str(),
                     std::get<talvorn::results::InputError>(station).describe().c_str());
        std::exit(1);
    }
    return std::get<talvorn::results::Station>(std::move(station));
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path logs_dir;
    int races = 300;
    unsigned seed = 20270103;
    double chute_miss = 0.005;
    bool misses = false;
    bool road = false;
    std::string prefix = "crew_merge";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--logs" && i + 1 < argc) {
            logs_dir = argv[++i];
        } else if (arg == "--races" && i + 1 < argc) {
            races = std::atoi(argv[++i]);
        } else if (arg == "--prefix" && i + 1 < argc) {
            prefix = argv[++i];
        } else if (arg == "--misses") {
            misses = true;
        } else if (arg == "--chute-miss" && i + 1 < argc) {
            chute_miss = std::atof(argv[++i]);
        } else if (arg == "--model" && i + 1 < argc) {
            road = std::string_view(argv[++i]) == "road";
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: %s --logs DIR [--races N] [--seed S] [--chute-miss P] [--prefix "
                         "NAME] [--misses]\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<std::vector<talvorn::testing::LoggedFinish>> logs;
    for (const char* name : {"giffordtown-2025.tsv", "cupar-5-2026.tsv", "strath-blebo-2025.tsv"}) {
        logs.push_back(talvorn::testing::read_race_log(logs_dir / name));
    }
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    long primary_missed = 0, filled = 0, doubles = 0, doubles_named = 0, recorded = 0, right = 0;
    long times_lost = 0;
    double total_ms = 0, max_ms = 0;
    for (int r = 0; r < races; ++r) {
        const int finishers = 100 + static_cast<int>(random() % 301);
        std::vector<talvorn::testing::LoggedFinish> field;
        std::vector<std::int64_t> crossings;
        if (road) {
            field = talvorn::testing::field_from_logs(logs, finishers, random);
            // The logs keep whole seconds: runners of one second cross in order within it.
            double previous = 0;
            for (const auto& f : field) {
                previous = std::max(previous + 0.05, f.tenths / 10.0 + 0.9 * unit(random));
                crossings.push_back(kGunUs + micros(previous));
            }
        } else {
            // Cross-country: packs and sprint finishes, half the gaps within a second.
            for (const auto& c : talvorn::testing::cross_country_field(random, finishers).runners) {
                field.push_back({c.bib, static_cast<int>(c.at_s * 10)});
                crossings.push_back(kGunUs + micros(c.at_s));
            }
        }
        Timer primary = press_for(crossings, {0.16, 0.04, 0.02, 0.005}, random);
        Timer backup = press_for(crossings, {0.22, 0.06, 0.02, 0.005}, random);
        // The chute takes the runners in order: a walk, then a bib entered
        // every 1.2 to 2.5 s at best; now and then one slips by unentered.
        StationJournalWriter chute(machine(random), "0999");
        std::vector<bool> entered;
        std::int64_t free = 0;
        for (std::size_t k = 0; k < field.size(); ++k) {
            free = std::max(free, crossings[k] + micros(15 + 10 * unit(random))) +
                   micros(1.2 + 1.3 * unit(random));
            entered.push_back(unit(random) >= chute_miss);
            if (misses && !entered.back()) {
                std::printf("race %d: the chute missed place %zu's bib\n", r, k + 1);
            }
            if (entered.back()) {
                chute.click(free, field[k].bib);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        const std::vector<talvorn::results::Station> stations = {
            read("finish", StationRole::Times, primary.journal.text()),
            read("backup", StationRole::Times, backup.journal.text()),
            read("chute", StationRole::Bibs, chute.text())};
        auto merged = talvorn::results::merge_stations(stations, std::string("finish"));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        total_ms += ms;
        max_ms = std::max(max_ms, ms);
        if (!std::holds_alternative<talvorn::results::MergedRace>(merged)) {
            std::fprintf(stderr, "crew merge bench: %s\n", std::get<std::string>(merged).c_str());
            return 1;
        }
        const auto& race = std::get<talvorn::results::MergedRace>(merged);
        doubles += primary.doubles + backup.doubles;
        for (const auto& c : race.conflicts) {
            doubles_named += c.why.find("(a double press)") != std::string::npos ? 1 : 0;
        }
        bool first_wrong = false;
        int wrong_here = 0;
        int chute_missed_here = 0;
        for (std::size_t k = 0; k < field.size(); ++k) {
            chute_missed_here += entered[k] ? 0 : 1;
            // The time the primary would have read had it pressed.
            // The race clock starts again at 00:00.0 after 99:59.9.
            const int truth =
                static_cast<int>((primary.press_us[k] - primary.start_us) / 100'000 % 60'000);
            const bool has_place = k < race.places.size();
            const int tenths =
                has_place ? race.places[k].minutes * 600 + race.places[k].seconds_tenths : -1;
            const bool time_right =
                has_place && race.places[k].has_time() && std::abs(tenths - truth) <= kRightTenths;
            // The runner's time among the merged places' near its own (a slip
            // of the bibs moves places, not times).
            bool found = false;
            const std::size_t near = 15;
            for (std::size_t q = k < near ? 0 : k - near; q <= k + near && q < race.places.size();
                 ++q) {
                const int t = race.places[q].minutes * 600 + race.places[q].seconds_tenths;
                found = found || (race.places[q].has_time() && std::abs(t - truth) <= kRightTenths);
            }
            if (primary.pressed[k] || backup.pressed[k]) {
                times_lost += found ? 0 : 1;
                if (misses && !found) {
                    std::printf("lost race %d runner %zu truth %d (place %zu has %d)\n", r, k,
                                truth, k + 1, tenths);
                }
            }
            if (!primary.pressed[k] && backup.pressed[k]) {
                ++primary_missed;
                filled += found ? 1 : 0;
                if (misses && !found) {
                    std::printf("unfilled race %d runner %zu truth %d:\n", r, k, truth);
                    for (const auto& c : race.conflicts) {
                        if (c.place >= static_cast<int>(k) - 1 &&
                            c.place <= static_cast<int>(k) + 3) {
                            std::printf("  place %d: %s | %s | %s\n", c.place, c.recorded.c_str(),
                                        c.took.c_str(), c.why.c_str());
                        }
                    }
                }
            }
            if ((primary.pressed[k] || backup.pressed[k]) && entered[k]) {
                ++recorded;
                const bool place_right = time_right && race.places[k].bib == field[k].bib;
                right += place_right ? 1 : 0;
                wrong_here += place_right ? 0 : 1;
                if (misses && !place_right && !first_wrong) {
                    first_wrong = true;
                    std::printf("wrong race %d place %zu: bib %d of %d, time %d of %d\n", r, k + 1,
                                has_place ? race.places[k].bib : -1, field[k].bib, tenths, truth);
                    for (const auto& c : race.conflicts) {
                        if (c.place >= static_cast<int>(k) - 8 &&
                            c.place <= static_cast<int>(k) + 2) {
                            std::printf("  place %d: %s | %s | %s\n", c.place, c.recorded.c_str(),
                                        c.took.c_str(), c.why.c_str());
                        }
                    }
                }
            }
        }
        if (misses && wrong_here > 0) {
            const bool cascade =
                std::any_of(race.conflicts.begin(), race.conflicts.end(), [](const auto& c) {
                    return c.place == 0 && c.took.find("as recorded") != std::string::npos;
                });
            std::printf("race %d: %d wrong places of %zu, %d bibs the chute missed%s\n", r,
                        wrong_here, field.size(), chute_missed_here,
                        cascade ? ", paired as recorded (the check cascaded)" : "");
        }
    }
    auto percent = [](long part, long whole) { return whole == 0 ? 100.0 : 100.0 * part / whole; };
    std::printf("%s_races %d\n", prefix.c_str(), races);
    std::printf("%s_primary_missed %ld\n", prefix.c_str(), primary_missed);
    std::printf("%s_filled_percent %.2f\n", prefix.c_str(), percent(filled, primary_missed));
    std::printf("%s_doubles_planted %ld\n", prefix.c_str(), doubles);
    std::printf("%s_doubles_named %ld\n", prefix.c_str(), doubles_named);
    std::printf("%s_times_lost %ld\n", prefix.c_str(), times_lost);
    std::printf("%s_recorded %ld\n", prefix.c_str(), recorded);
    std::printf("%s_right_percent %.2f\n", prefix.c_str(), percent(right, recorded));
    std::printf("%s_ms_mean %.3f\n", prefix.c_str(), total_ms / std::max(1, races));
    std::printf("%s_ms_max %.3f\n", prefix.c_str(), max_ms);
    return 0;
}
