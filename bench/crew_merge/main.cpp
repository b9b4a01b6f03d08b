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
//   crew_merge_time_merge_...        the time merge alone, without bibs (each
//                                    doubtful press kept or left out by its odds):
//     _doubles_left_out / _kept      planted doubles left out, kept as times
//     _runners_lost                  runners whose every press was left out
//     _doubtful                      lone presses the stamps could not judge
// and every figure again as crew_merge_oracle_...: the same merge told what
// the streams cannot say: the clock offset (machines' monotonic clocks and the
// hands' median difference in the race), which presses were a key struck
// twice, and, for the chute, each entered runner's walk to the recorder (on
// the primary's clock through the machines' wall clocks) and the service's
// mean and spread (1.85 s, 0.375 s), but not each service.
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
#include <cmath>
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
#include "support/crew_simulation.hpp"
#include "support/finish_crossings.hpp"
#include "support/race_log.hpp"
#include "support/slip_simulator.hpp"
#include "support/station_journal.hpp"

namespace {

using talvorn::results::StationRole;
using talvorn::testing::StationJournalWriter;

constexpr std::int64_t kGunUs = talvorn::testing::kSimulatedGunUs;
// A time is right within 0.2 s of what the primary would have read: two hands
// pressing for one runner differ by about that, and a filled place carries
// the backup's hand.
constexpr int kRightTenths = 2;

std::int64_t micros(double seconds) {
    return static_cast<std::int64_t>(seconds * 1e6);
}

using Timer = talvorn::testing::SimulatedTimer;

talvorn::results::Station read(const std::string& name, StationRole role, const std::string& text) {
    auto station = talvorn::results::station_from_journal({name, role, name}, text);
    if (!std::holds_alternative<talvorn::results::Station>(station)) {
        std::fprintf(stderr, "crew merge bench: %s's journal cannot be read: %s\n", name.c_str(),
                     std::get<talvorn::results::InputError>(station).describe().c_str());
        std::exit(1);
    }
    return std::get<talvorn::results::Station>(std::move(station));
}

// What the simulator knows of one race.
struct Truth {
    const std::vector<talvorn::testing::LoggedFinish>& field;
    const Timer& primary;
    const Timer& backup;
    const std::vector<bool>& entered;  // per runner: the chute entered its bib
    int race = 0;
};

struct Tally {
    long primary_missed = 0, filled = 0, doubles = 0, doubles_named = 0, recorded = 0, right = 0;
    long times_lost = 0;
    // The time merge alone (no bibs): doubles left out, runners' presses
    // left out (a runner whose every press is), doubles kept as times.
    long time_doubles_left_out = 0, time_runners_lost = 0, time_doubles_kept = 0;
    long time_doubtful = 0;
    double total_ms = 0, max_ms = 0;
};

talvorn::results::KnownPresses known_presses(const Timer& primary, const Timer& backup) {
    talvorn::results::KnownPresses known;
    known.primary_doubles = primary.press_is_double;
    known.backup_doubles = backup.press_is_double;
    std::vector<std::int64_t> differences;
    for (std::size_t k = 0; k < primary.press_us.size(); ++k) {
        if (primary.pressed[k] && backup.pressed[k]) {
            differences.push_back(primary.press_us[k] - backup.press_us[k]);
        }
    }
    std::sort(differences.begin(), differences.end());
    const std::int64_t hands = differences.empty() ? 0 : differences[differences.size() / 2];
    known.offset_us = primary.clock.monotonic_offset_us - backup.clock.monotonic_offset_us + hands;
    return known;
}

// Which of a timer's presses the time merge kept among its times.
std::vector<bool> kept_presses(const talvorn::results::TimeMerge& merge, bool primary,
                               std::size_t presses) {
    std::vector<bool> kept(presses, false);
    for (const auto& t : merge.times) {
        const int index = primary ? t.primary : t.backup;
        if (index >= 0) {
            kept[static_cast<std::size_t>(index)] = true;
        }
    }
    return kept;
}

void tally_times(const Truth& truth, const std::vector<talvorn::results::Station>& stations,
                 const talvorn::results::KnownPresses* known, Tally& tally) {
    talvorn::results::TimeMergeRules rules;
    rules.known = known;
    const auto merge = talvorn::results::merge_times(
        stations[0].streams.times, &stations[1].streams.times,
        stations[1].wall_minus_stamp_us - stations[0].wall_minus_stamp_us, rules);
    const auto p_kept = kept_presses(merge, true, stations[0].streams.times.size());
    const auto b_kept = kept_presses(merge, false, stations[1].streams.times.size());
    std::vector<bool> runner_kept(truth.field.size(), false);
    std::vector<bool> runner_pressed(truth.field.size(), false);
    auto walk = [&](const Timer& timer, const std::vector<bool>& kept) {
        for (std::size_t k = 0; k < kept.size() && k < timer.press_is_double.size(); ++k) {
            const auto runner = static_cast<std::size_t>(timer.press_runner[k]);
            if (timer.press_is_double[k]) {
                tally.time_doubles_left_out += kept[k] ? 0 : 1;
                tally.time_doubles_kept += kept[k] ? 1 : 0;
            } else {
                runner_pressed[runner] = true;
                runner_kept[runner] = runner_kept[runner] || kept[k];
            }
        }
    };
    walk(truth.primary, p_kept);
    walk(truth.backup, b_kept);
    for (std::size_t k = 0; k < runner_kept.size(); ++k) {
        tally.time_runners_lost += runner_pressed[k] && !runner_kept[k] ? 1 : 0;
    }
    for (const auto& n : merge.notes) {
        tally.time_doubtful += n.doubtful ? 1 : 0;
    }
}

void tally_race(const Truth& truth, const std::vector<talvorn::results::Station>& stations,
                const talvorn::results::MergeKnowledge* known, Tally& tally, bool misses) {
    const auto& field = truth.field;
    const Timer& primary = truth.primary;
    const Timer& backup = truth.backup;
    const auto& entered = truth.entered;
    const int r = truth.race;
    const auto start = std::chrono::steady_clock::now();
    auto merged = talvorn::results::merge_stations(stations, std::string("finish"), known);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    tally.total_ms += ms;
    tally.max_ms = std::max(tally.max_ms, ms);
    if (!std::holds_alternative<talvorn::results::MergedRace>(merged)) {
        std::fprintf(stderr, "crew merge bench: %s\n", std::get<std::string>(merged).c_str());
        std::exit(1);
    }
    const auto& race = std::get<talvorn::results::MergedRace>(merged);
    tally.doubles += primary.doubles + backup.doubles;
    for (const auto& c : race.conflicts) {
        tally.doubles_named += c.why.find("(a double press)") != std::string::npos ? 1 : 0;
    }
    bool first_wrong = false;
    int wrong_here = 0;
    int chute_missed_here = 0;
    for (std::size_t k = 0; k < field.size(); ++k) {
        chute_missed_here += entered[k] ? 0 : 1;
        // The time the primary would have read had it pressed.
        // The race clock starts again at 00:00.0 after 99:59.9.
        const int truth_tenths =
            static_cast<int>((primary.press_us[k] - primary.start_us) / 100'000 % 60'000);
        const bool has_place = k < race.places.size();
        const int tenths =
            has_place ? race.places[k].minutes * 600 + race.places[k].seconds_tenths : -1;
        const bool time_right = has_place && race.places[k].has_time() &&
                                std::abs(tenths - truth_tenths) <= kRightTenths;
        // The runner's time among the merged places' near its own (a slip
        // of the bibs moves places, not times).
        bool found = false;
        const std::size_t near = 15;
        for (std::size_t q = k < near ? 0 : k - near; q <= k + near && q < race.places.size();
             ++q) {
            const int t = race.places[q].minutes * 600 + race.places[q].seconds_tenths;
            found =
                found || (race.places[q].has_time() && std::abs(t - truth_tenths) <= kRightTenths);
        }
        if (primary.pressed[k] || backup.pressed[k]) {
            tally.times_lost += found ? 0 : 1;
            if (misses && !found) {
                std::printf("lost race %d runner %zu truth %d (place %zu has %d)\n", r, k,
                            truth_tenths, k + 1, tenths);
            }
        }
        if (!primary.pressed[k] && backup.pressed[k]) {
            ++tally.primary_missed;
            tally.filled += found ? 1 : 0;
            if (misses && !found) {
                std::printf("unfilled race %d runner %zu truth %d:\n", r, k, truth_tenths);
                for (const auto& c : race.conflicts) {
                    if (c.place >= static_cast<int>(k) - 1 && c.place <= static_cast<int>(k) + 3) {
                        std::printf("  place %d: %s | %s | %s\n", c.place, c.recorded.c_str(),
                                    c.took.c_str(), c.why.c_str());
                    }
                }
            }
        }
        if ((primary.pressed[k] || backup.pressed[k]) && entered[k]) {
            ++tally.recorded;
            const bool place_right = time_right && race.places[k].bib == field[k].bib;
            tally.right += place_right ? 1 : 0;
            wrong_here += place_right ? 0 : 1;
            if (misses && !place_right && !first_wrong) {
                first_wrong = true;
                std::printf("wrong race %d place %zu: bib %d of %d, time %d of %d\n", r, k + 1,
                            has_place ? race.places[k].bib : -1, field[k].bib, tenths,
                            truth_tenths);
                for (const auto& c : race.conflicts) {
                    if (c.place >= static_cast<int>(k) - 8 && c.place <= static_cast<int>(k) + 2) {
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
        std::printf("race %d: %d wrong places of %zu, %d bibs the chute missed%s\n", r, wrong_here,
                    field.size(), chute_missed_here,
                    cascade ? ", paired as recorded (the check cascaded)" : "");
    }
}

void print_tally(const std::string& prefix, const Tally& t, int races) {
    auto percent = [](long part, long whole) { return whole == 0 ? 100.0 : 100.0 * part / whole; };
    const char* name = prefix.c_str();
    std::printf("%s_primary_missed %ld\n", name, t.primary_missed);
    std::printf("%s_filled_percent %.2f\n", name, percent(t.filled, t.primary_missed));
    std::printf("%s_doubles_planted %ld\n", name, t.doubles);
    std::printf("%s_doubles_named %ld\n", name, t.doubles_named);
    std::printf("%s_times_lost %ld\n", name, t.times_lost);
    std::printf("%s_time_merge_doubles_left_out %ld\n", name, t.time_doubles_left_out);
    std::printf("%s_time_merge_doubles_kept %ld\n", name, t.time_doubles_kept);
    std::printf("%s_time_merge_runners_lost %ld\n", name, t.time_runners_lost);
    std::printf("%s_time_merge_doubtful %ld\n", name, t.time_doubtful);
    std::printf("%s_recorded %ld\n", name, t.recorded);
    std::printf("%s_right_percent %.2f\n", name, percent(t.right, t.recorded));
    std::printf("%s_ms_mean %.3f\n", name, t.total_ms / std::max(1, races));
    std::printf("%s_ms_max %.3f\n", name, t.max_ms);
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
    Tally merge;
    Tally oracle;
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
        Timer primary = talvorn::testing::press_for(crossings, {0.16, 0.04, 0.02, 0.005}, random);
        Timer backup = talvorn::testing::press_for(crossings, {0.22, 0.06, 0.02, 0.005}, random);
        std::vector<int> bibs;
        for (const auto& f : field) {
            bibs.push_back(f.bib);
        }
        const auto chute = talvorn::testing::enter_bibs(crossings, bibs, chute_miss, random);
        const std::vector<bool>& entered = chute.entered;
        // Per bib entered: its runner's walk from the primary's press.
        std::vector<double> walks;
        for (std::size_t k = 0; k < field.size(); ++k) {
            if (entered[k]) {
                walks.push_back(static_cast<double>(chute.reaches_us[k] - primary.press_us[k]) /
                                1e6);
            } else if (misses) {
                std::printf("race %d: the chute missed place %zu's bib\n", r, k + 1);
            }
        }
        const std::vector<talvorn::results::Station> stations = {
            read("finish", StationRole::Times, primary.journal.text()),
            read("backup", StationRole::Times, backup.journal.text()),
            read("chute", StationRole::Bibs, chute.journal.text())};
        const Truth truth{field, primary, backup, entered, r};
        tally_times(truth, stations, nullptr, merge);
        tally_race(truth, stations, nullptr, merge, misses);
        // The oracle: told the clock offset and the hands' mean difference,
        // which presses were a key struck twice, and for the chute each
        // entered runner's walk to the recorder and the service's mean and
        // spread (so where its queue stood), but not each service.
        talvorn::results::MergeKnowledge known;
        known.presses = known_presses(primary, backup);
        // The chute's stamps reach the primary's clock through the two
        // machines' wall clocks: their error moves every walk alike.
        const double wall_error_s =
            static_cast<double>(chute.clock.wall_offset_us - primary.clock.wall_offset_us) / 1e6;
        for (double& walk : walks) {
            walk += wall_error_s;
        }
        known.chute = {walks, 1.85, 1.3 / std::sqrt(12.0)};
        tally_times(truth, stations, &known.presses, oracle);
        tally_race(truth, stations, &known, oracle, false);
    }
    std::printf("%s_races %d\n", prefix.c_str(), races);
    print_tally(prefix, merge, races);
    print_tally(prefix + "_oracle", oracle, races);
    return 0;
}
