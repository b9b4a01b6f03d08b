#include "timer/race_journal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/journal_store.hpp"
#include "support/paths.hpp"
#include "timer/bib_grid_layout.hpp"
#include "timer/finish_records.hpp"

namespace talvorn::timer {
namespace {

using platform::JournalStatus;
using platform::JournalStore;
using platform::ManualClock;
using testing::TempDir;

constexpr std::int64_t kWallMs = 1'797'602'531'000;

void expect_same_settings(const RaceSettings& a, const RaceSettings& b) {
    EXPECT_EQ(a.race_name, b.race_name);
    EXPECT_EQ(a.file_save_name, b.file_save_name);
    EXPECT_EQ(a.starting_bib, b.starting_bib);
    EXPECT_EQ(a.ending_bib, b.ending_bib);
    EXPECT_EQ(a.file_location, b.file_location);
}

// A race as the timing screen runs it: each operation on the table or the
// clock, then its journal entry.
struct LiveRace {
    ManualClock& clock;
    RaceJournal& journal;
    RaceSettings settings;
    FinishTable table;
    RaceClock race_clock;

    LiveRace(ManualClock& c, RaceJournal& j) : clock(c), journal(j), race_clock(c) {}

    bool begin(const RaceSettings& s) {
        settings = s;
        reset_for_new_race(table, std::stoi(s.starting_bib), std::stoi(s.ending_bib));
        race_clock.reset();
        return journal.begin_race(s);
    }
    void wait_ms(std::int64_t ms) {
        clock.advance_us(ms * 1000);
        race_clock.advance();
    }
    bool start() {
        race_clock.start();
        return journal.record_clock_start(race_clock);
    }
    bool stop() {
        race_clock.stop();
        return journal.record_clock_stop(race_clock);
    }
    bool digit(int column, ClickButton button) {
        if (!race_clock.adjust_digit(column, button)) {
            return true;
        }
        return journal.record_clock_digit(column, button, race_clock);
    }
    bool space() {
        if (race_clock.read().is_zero()) {
            return true;
        }
        const ClockReading r = race_clock.reading_at(clock.monotonic_us());
        record_finish_time(table, r);
        return journal.record_time(r);
    }
    bool grid(int line, int column) {
        assign_bib(table, line, column);
        return journal.record_bib(line, column, table);
    }
    // A click on the cell holding `bib`, after showing its page.
    bool bib(int wanted) {
        for (int k = 1; k <= kGridCellCount; ++k) {
            if (table.cell(k).bib == wanted) {
                if (grid_page_of(k) != table.grid_page) {
                    show_grid_page(table, grid_page_of(k));
                    journal.record_page(table.grid_page);
                }
                const ScreenPosition where = grid_cell_position(k);
                return grid(where.line, where.column + 1);
            }
        }
        ADD_FAILURE() << "bib " << wanted << " is not on the grid";
        return false;
    }
    bool unknown(int count) {
        add_unknown_runners(table, count);
        return journal.record_unknown_runners(count);
    }
    bool pick(int line) {
        pick_bib_for_change(table, line);
        return journal.record_pick(line);
    }
    bool delete_time_at(int line) {
        delete_time(table, line);
        return journal.record_delete_time(line);
    }
    bool delete_bib_at(int line) {
        delete_bib(table, line);
        return journal.record_delete_bib(line);
    }
    bool page(bool down) {
        down ? page_down(table) : page_up(table);
        return journal.record_page(table.grid_page);
    }
};

RaceSettings settings_for(std::string name, std::string start, std::string end) {
    RaceSettings s;
    s.race_name = std::move(name);
    s.starting_bib = std::move(start);
    s.ending_bib = std::move(end);
    return s;
}

struct Fixture {
    TempDir temp;
    ManualClock clock;
    JournalStore store;
    RaceJournal journal;
    LiveRace race;

    Fixture() : store(temp.path() / "talvorn"), journal(store, clock), race(clock, journal) {
        clock.set_wall_clock_ms(kWallMs);
    }

    std::string text() const {
        std::string t;
        EXPECT_EQ(store.read_unfinished(t), JournalStatus::Ok);
        return t;
    }
    ReplayedRace replayed() const {
        const auto r = replay_journal(text());
        EXPECT_TRUE(r.has_value());
        return r.value_or(ReplayedRace{});
    }
};

// Clicks anywhere, of every kind, many of them doing nothing: what a race
// and a nervous operator give.
void random_race(LiveRace& race, unsigned seed, int operations) {
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    race.begin(settings_for("Seed " + std::to_string(seed), "0101", seed % 2 ? "1099" : "0400"));
    race.start();
    for (int i = 0; i < operations; ++i) {
        race.wait_ms(pick(0, 4000));
        const int what = pick(0, 99);
        if (what < 30) {
            race.space();
        } else if (what < 60) {
            race.grid(pick(1, 25), pick(1, 56));
        } else if (what < 65) {
            race.unknown(pick(1, 5));
        } else if (what < 74) {
            race.pick(pick(10, 23));
        } else if (what < 80) {
            race.delete_time_at(pick(11, 22));
        } else if (what < 86) {
            race.delete_bib_at(pick(11, 22));
        } else if (what < 93) {
            race.page(pick(0, 1) == 1);
        } else if (what < 97) {
            race.digit(pick(66, 74), pick(0, 1) ? ClickButton::Left : ClickButton::Other);
        } else if (race.race_clock.running()) {
            race.stop();
        } else {
            race.start();
        }
    }
}

TEST(RaceJournal, EveryOperationReplaysToTheSameTable) {
    for (unsigned seed : {1u, 2u, 3u, 17u, 2026u}) {
        Fixture f;
        random_race(f.race, seed, 1000);
        const ReplayedRace r = f.replayed();
        EXPECT_TRUE(r.table == f.race.table) << "seed " << seed;
        EXPECT_EQ(r.table.next_time_slot, f.race.table.next_time_slot) << seed;
        EXPECT_EQ(r.table.next_bib_slot, f.race.table.next_bib_slot) << seed;
        EXPECT_EQ(r.lines_ignored, 0) << seed;
        expect_same_settings(r.settings, f.race.settings);
        EXPECT_EQ(r.clock.running, f.race.race_clock.running()) << seed;
        if (f.race.race_clock.running()) {
            EXPECT_EQ(r.clock.base_tenths, f.race.race_clock.base_tenths()) << seed;
        } else {
            EXPECT_EQ(r.clock.reading, f.race.race_clock.read()) << seed;
        }
        // The race was busy enough to mean something.
        EXPECT_GT(f.race.table.next_time_slot, 50) << seed;
        EXPECT_GT(f.race.table.next_bib_slot, 50) << seed;
        EXPECT_TRUE(f.journal.up_to_date());
    }
}

TEST(RaceJournal, ChangesPendingAndPickedSlotsReplayExactly) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race        ", "0001", "0700"));
    race.start();
    for (int i = 0; i < 14; ++i) {
        race.wait_ms(1300);
        race.space();
        race.bib(3 + i * 47);
    }
    race.unknown(2);
    race.pick(15);  // a bib, picked for change
    race.bib(600);  // replaces it; the old bib goes back to the grid
    race.pick(13);
    race.pick(14);    // another row picked instead
    race.unknown(1);  // the picked bib becomes an unknown runner
    race.pick(16);    // left pending
    race.page(false);
    race.delete_time_at(12);
    ASSERT_TRUE(race.table.change_pending);
    const ReplayedRace r = f.replayed();
    EXPECT_TRUE(r.table == race.table);
    EXPECT_TRUE(r.table.change_pending);
    EXPECT_EQ(r.table.picked_slot, race.table.picked_slot);
    EXPECT_EQ(r.table.grid_page, race.table.grid_page);
    EXPECT_EQ(r.table.times_top_slot, race.table.times_top_slot);
    EXPECT_EQ(r.table.bibs_top_slot, race.table.bibs_top_slot);
}

TEST(RaceJournal, EntriesAreReadableLines) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race        ", "0001", "0333"));
    race.start();
    race.wait_ms(724'500);
    race.space();
    race.grid(5, 2);  // cell 5: bib 5
    race.unknown(3);
    race.digit(72, ClickButton::Left);
    race.stop();
    race.pick(13);
    race.delete_bib_at(14);
    race.delete_time_at(12);
    race.page(true);
    std::vector<std::string> lines;
    const std::string text = f.text();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const std::string start = platform::journal_timestamp(kWallMs);
    const std::string later = platform::journal_timestamp(kWallMs + 724'500);
    const std::vector<std::string> expected = {
        "TALVORN RACE JOURNAL 1",
        start +
            " SETTINGS RACE \"XC Race        \" FILE \"TALVORN.TXT    \" BIBS \"0001\" \"0333\" "
            "LOCATION CURRENT",
        start + " CLOCK START 00:00.0 " + std::to_string(kWallMs),
        later + " TIME 12:04.5",
        later + " BIB 0005 AT 5 2 PAGE 1",
        later + " UNKNOWN 3",
        later + " CLOCK DIGIT 72 LEFT 12:05.0 " + std::to_string(kWallMs + 724'500),
        later + " CLOCK STOP 12:05.0 " + std::to_string(kWallMs + 724'500),
        later + " PICK 13",
        later + " DELETE-BIB 14",
        later + " DELETE-TIME 12",
        later + " PAGE 2",
    };
    EXPECT_EQ(lines, expected);
}

TEST(RaceJournal, ATornLastLineIsIgnored) {
    Fixture f;
    random_race(f.race, 5, 200);
    const FinishTable before_last = f.race.table;
    f.race.space();
    f.race.grid(1, 1);
    std::string text = f.text();
    const std::size_t last_line = text.rfind('\n', text.size() - 2) + 1;
    for (std::size_t keep : {std::size_t{1}, std::size_t{10}, text.size() - last_line - 1}) {
        const auto r = replay_journal(std::string_view(text).substr(0, last_line + keep));
        ASSERT_TRUE(r.has_value()) << keep;
        EXPECT_EQ(r->lines_ignored, 1) << keep;
        FinishTable expected = before_last;
        record_finish_time(expected, f.race.race_clock.reading_at(f.clock.monotonic_us()));
        EXPECT_TRUE(r->table == expected) << keep;
    }
    EXPECT_TRUE(replay_journal(text)->table == f.race.table);
}

TEST(RaceJournal, ReplayStopsAtAnUnreadableLine) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race        ", "0001", "0333"));
    race.start();
    race.wait_ms(5000);
    race.space();
    const FinishTable after_one = race.table;
    race.wait_ms(5000);
    race.space();
    race.space();
    std::string text = f.text();
    const std::size_t second_time = text.find(" TIME ", text.find(" TIME ") + 1);
    text.replace(second_time, 6, " TYME ");
    const auto r = replay_journal(text);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->table == after_one);
    EXPECT_EQ(r->lines_ignored, 2);
    EXPECT_EQ(r->entries, 3);
}

TEST(RaceJournal, AFileThatHoldsNoRaceIsRefused) {
    const std::string stamp = platform::journal_timestamp(kWallMs);
    const std::string settings = stamp +
                                 " SETTINGS RACE \"A\" FILE \"B\" BIBS \"0001\" \"0333\" LOCATION "
                                 "CURRENT\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"a blank line", "\n"},
        {"a header cut short", "TALVORN RACE JOURNAL 1"},
        {"the header alone", "TALVORN RACE JOURNAL 1\n"},
        {"a later format", "TALVORN RACE JOURNAL 2\n" + settings},
        {"no header", settings},
        {"a results file", "  1  0012 12:04.5\r\n  2  0044 12:09.1\r\n"},
        {"CR LF line ends", "TALVORN RACE JOURNAL 1\r\n" + settings},
        {"entries before the settings",
         "TALVORN RACE JOURNAL 1\n" + stamp + " TIME 00:10.0\n" + settings},
        {"settings with a bib that is no number",
         "TALVORN RACE JOURNAL 1\n" + stamp +
             " SETTINGS RACE \"A\" FILE \"B\" BIBS \"ab\" \"0333\" LOCATION CURRENT\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(replay_journal(c.text).has_value()) << c.what;
    }
    EXPECT_TRUE(replay_journal("TALVORN RACE JOURNAL 1\n" + settings).has_value());
}

TEST(RaceJournal, NamesRoundTripWhateverTheyHold) {
    const std::string names[] = {
        "XC Race        ",  "  spaced  out  ",
        "say \"go\"",       "back\\slash\\",
        "\\\"\\x41\"",      "",
        "tab\there",        "caf\xc3\xa9 \x82\xff",
        "ends with \\",     "\"",
        "  \\x  trailing ",
    };
    for (const std::string& name : names) {
        Fixture f;
        RaceSettings s = settings_for(name, "0001", "0333");
        s.file_save_name = name + "?";
        s.file_location = FileLocation::Diskette;
        ASSERT_TRUE(f.race.begin(s));
        const ReplayedRace r = f.replayed();
        expect_same_settings(r.settings, s);
    }
}

TEST(RaceJournal, SummaryCountsTimesAndBibsFromTheStart) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race        ", "0001", "0333"));
    const std::string start_hhmm = platform::journal_timestamp(kWallMs).substr(11, 5);
    EXPECT_EQ(recovery_summary(f.replayed()), "0 TIMES 0 BIBS FROM " + start_hhmm);
    EXPECT_EQ(f.replayed().start_stamp, platform::journal_timestamp(kWallMs));
    race.start();
    race.wait_ms(60'000);
    race.space();
    race.unknown(1);
    EXPECT_EQ(recovery_summary(f.replayed()), "1 TIME 1 BIB FROM " + start_hhmm);
    for (int i = 0; i < 122; ++i) {
        race.wait_ms(700);
        race.space();
    }
    for (int i = 0; i < 119; ++i) {
        race.bib(i + 1);
    }
    EXPECT_EQ(recovery_summary(f.replayed()), "123 TIMES 120 BIBS FROM " + start_hhmm);
}

TEST(RaceJournal, ARunningClockGoesOnAcrossTheGapByTheWallClock) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race        ", "0001", "0333"));
    race.start();
    race.wait_ms(60'000);
    race.digit(68, ClickButton::Left);  // 11:00.0, running on from there
    race.wait_ms(64'500);               // 12:04.5
    race.space();
    ASSERT_EQ(race.race_clock.read(), (ClockReading{12, 45}));
    const ReplayedRace r = f.replayed();
    ASSERT_TRUE(r.clock.running);
    EXPECT_EQ(r.clock.base_tenths, 11 * 600);

    // The program comes back 95.3 s after the crash, on a monotonic clock
    // that started again from somewhere else.
    ManualClock later(8LL * 360000);
    later.set_wall_clock_ms(f.clock.wall_clock_ms() + 95'300);
    RaceSettings settings;
    FinishTable table;
    RaceClock race_clock(later);
    recover(r, settings, table, race_clock, later);
    EXPECT_TRUE(race_clock.running());
    EXPECT_EQ(race_clock.read(), (ClockReading{13, 398}));  // 12:04.5 + 1:35.3
    later.advance_us(200'000);
    race_clock.advance();
    EXPECT_EQ(race_clock.read(), (ClockReading{13, 400}));
    EXPECT_TRUE(table == race.table);
    expect_same_settings(settings, race.settings);
}

TEST(RaceJournal, AStoppedClockComesBackShowingItsReading) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race        ", "0001", "0333"));
    race.start();
    race.wait_ms(90'000);
    race.stop();
    race.digit(71, ClickButton::Other);  // 01:30.0 -> 01:20.0
    ManualClock later;
    later.set_wall_clock_ms(f.clock.wall_clock_ms() + 3'600'000);
    RaceSettings settings;
    FinishTable table;
    RaceClock race_clock(later);
    recover(f.replayed(), settings, table, race_clock, later);
    EXPECT_FALSE(race_clock.running());
    EXPECT_EQ(race_clock.read(), (ClockReading{1, 200}));
    later.advance_us(5'000'000);
    race_clock.advance();
    EXPECT_EQ(race_clock.read(), (ClockReading{1, 200}));
}

TEST(RaceJournal, AFailedWriteIsToldOnceAndWrittenAtTheNextChange) {
    Fixture f;
    LiveRace& race = f.race;
    ASSERT_TRUE(race.begin(settings_for("XC Race        ", "0001", "0333")));
    race.start();
    race.wait_ms(10'000);
    EXPECT_FALSE(f.journal.take_warning());

    f.store.inject_write_error(ENOSPC);
    EXPECT_FALSE(race.space());
    EXPECT_TRUE(f.journal.take_warning());
    EXPECT_FALSE(f.journal.take_warning());
    EXPECT_FALSE(race.grid(1, 2));
    EXPECT_FALSE(race.space());
    EXPECT_FALSE(f.journal.take_warning());  // still the same spell
    EXPECT_FALSE(f.journal.up_to_date());

    f.store.inject_write_error(0);
    EXPECT_TRUE(race.unknown(1));
    EXPECT_TRUE(f.journal.up_to_date());
    EXPECT_FALSE(f.journal.take_warning());
    const ReplayedRace r = f.replayed();
    EXPECT_TRUE(r.table == race.table);  // nothing missing, nothing twice
    EXPECT_EQ(r.table.next_time_slot, 3);
    EXPECT_EQ(r.table.next_bib_slot, 3);

    f.store.inject_write_error(EIO);  // a new spell is told again
    EXPECT_FALSE(race.space());
    EXPECT_TRUE(f.journal.take_warning());
}

TEST(RaceJournal, NoStateDirectoryNeverStopsTheRace) {
    ManualClock clock;
    JournalStore store(std::nullopt);
    RaceJournal journal(store, clock);
    LiveRace race(clock, journal);
    EXPECT_FALSE(race.begin(settings_for("XC Race        ", "0001", "0333")));
    EXPECT_TRUE(journal.take_warning());
    race.start();
    race.wait_ms(4000);
    EXPECT_FALSE(race.space());
    EXPECT_FALSE(journal.take_warning());
    EXPECT_EQ(race.table.next_time_slot, 2);
    EXPECT_FALSE(journal.end_race());
}

TEST(RaceJournal, AJournalThatCouldNotBeStartedIsStartedAtTheNextChange) {
    Fixture f;
    f.store.inject_write_error(EROFS);
    EXPECT_FALSE(f.race.begin(settings_for("XC Race        ", "0001", "0333")));
    EXPECT_FALSE(f.race.start());
    std::string text;
    EXPECT_EQ(f.store.read_unfinished(text), JournalStatus::NoJournal);
    f.store.inject_write_error(0);
    f.race.wait_ms(3000);
    EXPECT_TRUE(f.race.space());
    const ReplayedRace r = f.replayed();
    EXPECT_TRUE(r.table == f.race.table);
    EXPECT_TRUE(r.clock.running);
    EXPECT_EQ(r.entries, 3);
}

TEST(RaceJournal, ARecoveredRaceGoesOnInANewJournalAndSurvivesASecondCrash) {
    Fixture f;
    random_race(f.race, 11, 300);
    if (!f.race.race_clock.running()) {
        f.race.start();
    }
    f.race.wait_ms(1500);
    ASSERT_FALSE(f.race.race_clock.read().is_zero());
    const FinishTable at_crash = f.race.table;
    f.race.space();
    // The crash tore the last line.
    std::string torn = f.text();
    torn.resize(torn.size() - 4);
    f.store.close();
    std::ofstream(*f.store.current_path(), std::ios::binary | std::ios::trunc) << torn;

    // The next run of the program.
    JournalStore store(f.temp.path() / "talvorn");
    std::string text;
    ASSERT_EQ(store.read_unfinished(text), JournalStatus::Ok);
    const auto r = replay_journal(text);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->lines_ignored, 1);
    EXPECT_TRUE(r->table == at_crash);
    RaceJournal journal(store, f.clock);
    LiveRace race(f.clock, journal);
    recover(*r, race.settings, race.table, race.race_clock, f.clock);
    ASSERT_TRUE(journal.resume_race(*r));
    // The torn journal is kept whole in the archive.
    ASSERT_EQ(store.archives().size(), 1u);
    std::ifstream archived(store.archives().back(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(archived), {}), torn);
    race.wait_ms(2000);
    race.space();
    race.grid(7, 3);
    race.stop();
    // A second crash: the new journal replays to the race as it went on.
    std::string again;
    ASSERT_EQ(store.read_unfinished(again), JournalStatus::Ok);
    const auto r2 = replay_journal(again);
    ASSERT_TRUE(r2.has_value());
    EXPECT_EQ(r2->lines_ignored, 0);
    EXPECT_TRUE(r2->table == race.table);
    EXPECT_FALSE(r2->clock.running);
    EXPECT_EQ(r2->clock.reading, race.race_clock.read());
}

TEST(RaceJournal, EndingARaceArchivesItsJournal) {
    Fixture f;
    random_race(f.race, 4, 50);
    ASSERT_TRUE(f.journal.end_race());
    EXPECT_FALSE(f.journal.in_race());
    std::string text;
    EXPECT_EQ(f.store.read_unfinished(text), JournalStatus::NoJournal);
    ASSERT_EQ(f.store.archives().size(), 1u);
    EXPECT_TRUE(f.race.space());  // outside a race nothing is written
    EXPECT_EQ(f.store.read_unfinished(text), JournalStatus::NoJournal);

    // A journal left unfinished, then "N" to the question: archived, not deleted.
    random_race(f.race, 6, 50);
    f.store.close();
    JournalStore next_run(f.temp.path() / "talvorn");
    RaceJournal journal(next_run, f.clock);
    ASSERT_TRUE(journal.archive_unfinished());
    EXPECT_EQ(next_run.read_unfinished(text), JournalStatus::NoJournal);
    EXPECT_EQ(next_run.archives().size(), 2u);

    // A leftover that was not a race is archived when the next race begins.
    JournalStore third_run(f.temp.path() / "talvorn");
    ASSERT_EQ(third_run.start("not a journal\n", kWallMs), JournalStatus::Ok);
    third_run.close();
    RaceJournal third(third_run, f.clock);
    ASSERT_TRUE(third.begin_race(settings_for("Next           ", "0001", "0333")));
    EXPECT_EQ(third_run.archives().size(), 3u);
    ASSERT_EQ(third_run.read_unfinished(text), JournalStatus::Ok);
    EXPECT_TRUE(replay_journal(text).has_value());
}

}  // namespace
}  // namespace talvorn::timer
