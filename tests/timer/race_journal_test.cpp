// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/race_journal.hpp"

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
#include "timer/journal/journal_encoding.hpp"
#include "timer/journal/journal_text.hpp"
#include "timer/journal/race_recovery.hpp"
#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/model/race_keeper.hpp"
#include "timer/model/timing_changes.hpp"

namespace talvorn::timer {
namespace {

using platform::JournalStatus;
using platform::JournalStore;
using platform::ManualClock;
using testing::TempDir;

// Wall clock every Fixture begins at, in milliseconds. Expected journal stamps are built from it,
// so a stamp 724.5 s into a race is written as kWallMs + 724'500.
constexpr std::int64_t kWallMs = 1'797'602'531'000;
// Boot name handed to the journals here. recover() given this same name may trust the journal's
// monotonic stamps; the reboot tests pass "boot-2" instead, which makes those stamps meaningless.
constexpr const char* kBoot = "boot-1";

// Compares field by field so that a failure names the setting that differs. A setting added to
// RaceSettings goes unchecked until it gets a line here.
void expect_same_settings(const RaceSettings& a, const RaceSettings& b) {
    EXPECT_EQ(a.race_name, b.race_name);
    EXPECT_EQ(a.file_save_name, b.file_save_name);
    EXPECT_EQ(a.starting_bib, b.starting_bib);
    EXPECT_EQ(a.ending_bib, b.ending_bib);
    EXPECT_EQ(a.file_location, b.file_location);
}

// The race as the program keeps it, apart from the page the grid shows.
bool same_race(FinishTable a, FinishTable b) {
    // Both tables came in by value, so levelling the pages leaves the caller's tables alone. The
    // page has to be levelled because turning it writes nothing to the journal, and a replay
    // cannot know which page was showing.
    a.grid_page = b.grid_page = 1;
    return a == b;
}

// A race as the timing screen runs it: each click or key turned into a race
// change, at the clock's instant, through one RaceKeeper with a journal.
struct LiveRace {
    // The clock and journal are borrowed and must outlive the race. The clock is shared with the
    // test, which moves time on by hand.
    ManualClock& clock;
    RaceJournal& journal;
    RaceSettings settings;
    FinishTable table;
    RaceClock race_clock;
    CorrectionHistory corrections;
    // Declared last because its constructor is handed the settings, table, race clock and
    // corrections above, which must exist by then. The tests read those members directly to see
    // what the keeper did.
    RaceKeeper keeper;

    LiveRace(ManualClock& c, RaceJournal& j)
        : clock(c),
          journal(j),
          race_clock(c),
          keeper(RaceModel{settings, table, race_clock, corrections}, c, &j) {}

    // Applies a change if the click produced one, stamped with the monotonic clock. The result
    // tells whether the journal holds everything so far, not whether the race changed: a click
    // that does nothing still returns true while the journal is up to date, and a recorded time
    // returns false while the disk refuses writes.
    bool take(std::optional<ChangeValue> value) {
        if (value) {
            keeper.apply(RaceChange{*value, clock.monotonic_us(), 0});
        }
        return journal.up_to_date();
    }
    bool begin(const RaceSettings& s) { return take(NewRace{s}); }
    // Moves the shared clock first and then lets the race clock catch up with it. Without the
    // second call the race clock would not have been told of the new instant before the next
    // change reads it.
    void wait_ms(std::int64_t ms) {
        clock.advance_us(ms * 1000);
        race_clock.advance();
    }
    bool start() { return take(ClockStart{}); }
    bool stop() { return take(ClockStop{}); }
    // Clicks one digit of the clock. The tests show column 68 as tens of minutes, 71 as tens of
    // seconds and 72 as units of seconds; the left button counts up and the other one down.
    bool digit(int column, ClickButton button) {
        return take(ClockDigit{column, button, std::nullopt});
    }
    bool space() { return take(RecordTime{}); }
    bool grid(int line, int column) { return take(grid_click_change(table, line, column)); }
    // A click on the cell holding `bib`, after showing its page.
    bool bib(int wanted) {
        for (int k = 1; k <= kGridCellCount; ++k) {
            if (table.cell(k).bib == wanted) {
                show_grid_page(table, grid_page_of(k));
                const ScreenPosition where = grid_cell_position(k);
                // One column to the right of the position the layout gives, so the click still
                // falls within the cell's width.
                return grid(where.line, where.column + 1);
            }
        }
        ADD_FAILURE() << "bib " << wanted << " is not on the grid";
        return false;
    }
    bool unknown(int count) { return take(unknown_click_change(table, count)); }
    bool pick(int line) { return take(pick_click_change(table, line)); }
    bool delete_time_at(int line) { return take(delete_time_click_change(table, line)); }
    bool delete_bib_at(int line) { return take(delete_bib_click_change(table, line)); }
    bool undo() { return take(Undo{}); }
    // Edits the table without going through the keeper: a page turn is no race change, so no
    // journal line comes of it.
    void page(bool down) { down ? page_down(table) : page_up(table); }
};

// Builds settings with the race name padded, or cut, to 15 characters, the width the journal
// entries show: "XC Race" gets 8 spaces. The save name and location keep the defaults of
// RaceSettings.
RaceSettings settings_for(std::string name, std::string start, std::string end) {
    RaceSettings s;
    s.race_name = std::move(name);
    s.race_name.resize(15, ' ');
    s.starting_bib = std::move(start);
    s.ending_bib = std::move(end);
    return s;
}

// A race with a journal in its own temporary directory. The order of the members matters: each is
// built from those above it, and destruction runs the other way, so the race goes before the
// journal and clock it refers to, and the directory goes last.
struct Fixture {
    TempDir temp;
    ManualClock clock;
    JournalStore store;
    RaceJournal journal;
    LiveRace race;

    Fixture() : store(temp.path() / "talvorn"), journal(store, clock, kBoot), race(clock, journal) {
        // Set in the body, after the journal is built but before a race begins, so the first
        // stamps written already use kWallMs.
        clock.set_wall_clock_ms(kWallMs);
    }

    // Reads the unfinished journal back from the store, as a new run of the program would. EXPECT
    // rather than ASSERT, because a GoogleTest ASSERT cannot be used in a function that returns a
    // value.
    std::string text() const {
        std::string t;
        EXPECT_EQ(store.read_unfinished(t), JournalStatus::Ok);
        return t;
    }
    // Replays what is on disk now. If the replay gives nothing, the failure is reported and an
    // empty race returned, so the caller's checks go on without reading an empty optional.
    ReplayedRace replayed() const {
        const auto r = replay_journal(text());
        EXPECT_TRUE(r.has_value());
        return r.value_or(ReplayedRace{});
    }
};

// Splits at line feeds and keeps only finished lines: "a\nb" gives just "a". Text after the last
// line feed is dropped.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Clicks anywhere, of every kind, many of them doing nothing: what a race
// and a nervous operator give.
void random_race(LiveRace& race, unsigned seed, int operations) {
    // A fixed seed makes a failing run repeatable with the same build. The standard fixes the
    // output of mt19937 but not of uniform_int_distribution, so another standard library may give
    // another race for the same seed.
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // An odd seed gives bibs 101 to 1099, an even one 101 to 400, so both a long and a short range
    // are tried.
    race.begin(settings_for("Seed " + std::to_string(seed), "0101", seed % 2 ? "1099" : "0400"));
    race.start();
    for (int i = 0; i < operations; ++i) {
        race.wait_ms(pick(0, 4000));
        // One draw from 0 to 99 picks the action, and each bound below is a running total: below
        // 30 is a SPACE (30 in 100), 30 to 57 a grid click (28 in 100), and so on down to 97 to
        // 99, which stop or start the clock.
        const int what = pick(0, 99);
        if (what < 30) {
            race.space();
        } else if (what < 58) {
            race.grid(pick(1, 25), pick(1, 56));
        } else if (what < 63) {
            race.unknown(pick(1, 5));
        } else if (what < 72) {
            // Wider by a row at each end than the deletes below, so picks also land beside the
            // rows those use.
            race.pick(pick(10, 23));
        } else if (what < 78) {
            race.delete_time_at(pick(11, 22));
        } else if (what < 84) {
            race.delete_bib_at(pick(11, 22));
        } else if (what < 88) {
            race.undo();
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

TEST(RaceJournal, EveryChangeReplaysToTheSameRace) {
    for (unsigned seed : {1u, 2u, 3u, 17u, 2026u}) {
        Fixture f;
        random_race(f.race, seed, 1000);
        const ReplayedRace r = f.replayed();
        EXPECT_TRUE(same_race(r.table, f.race.table)) << "seed " << seed;
        EXPECT_EQ(r.corrections, f.race.corrections) << seed;
        EXPECT_EQ(r.lines_unread, 0) << seed;
        expect_same_settings(r.settings, f.race.settings);
        EXPECT_EQ(r.clock.running, f.race.race_clock.running()) << seed;
        // A running clock is compared by its base and the instant it counts from, since its
        // reading depends on when it is asked. A stopped clock has only its reading to compare.
        if (f.race.race_clock.running()) {
            EXPECT_EQ(r.clock.base_tenths, f.race.race_clock.base_tenths()) << seed;
            EXPECT_EQ(r.clock.start_us, f.race.race_clock.start_us()) << seed;
        } else {
            EXPECT_EQ(r.clock.reading, f.race.race_clock.read()) << seed;
        }
        // The race was busy enough to mean something.
        EXPECT_GT(f.race.table.next_time_slot, 50) << seed;
        // About 300 of the 1000 actions are SPACEs and 280 are grid clicks, so 50 is a low bar. It
        // catches a change in the mix that would leave the comparison above with almost nothing to
        // compare.
        EXPECT_GT(f.race.table.next_bib_slot, 50) << seed;
        EXPECT_TRUE(f.journal.up_to_date());
    }
}

TEST(RaceJournal, ChangesPendingAndPickedSlotsReplayExactly) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0700"));
    race.start();
    // Takes 14 bibs 47 apart, from 3 to 614, with a time for each. 600 is not among them, so it is
    // still on the grid for the replacement below.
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
    // Deleting a time while a bib is picked must leave the pick pending; the ASSERT that follows
    // makes sure the replay is tested in that state.
    race.delete_time_at(12);
    ASSERT_TRUE(race.table.change_pending);
    const ReplayedRace r = f.replayed();
    EXPECT_TRUE(same_race(r.table, race.table));
    EXPECT_TRUE(r.table.change_pending);
    // Checked by name as well as through same_race, so a failure shows whether the pick or the
    // scrolled position of a list went wrong.
    EXPECT_EQ(r.table.picked_slot, race.table.picked_slot);
    EXPECT_EQ(r.table.times_top_slot, race.table.times_top_slot);
    EXPECT_EQ(r.table.bibs_top_slot, race.table.bibs_top_slot);
}

// The journal says what happened to the race, in its terms: no screen positions.
TEST(RaceJournal, EntriesReadAsARecordOfTheRace) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    // Taken before the start and with no wait since the race began, so the BOOT, RACE and START
    // lines share this stamp.
    const std::int64_t gun = f.clock.monotonic_us();
    race.start();
    // 724.5 s is 12 min 4.5 s, hence 12:04.5 on the clock. Time stands still from here on, so
    // every later line carries the same stamp.
    race.wait_ms(724'500);
    const std::int64_t later = f.clock.monotonic_us();
    race.space();
    race.grid(5, 2);  // cell 5: bib 5
    race.unknown(3);
    // Raises the seconds by one and clears the tenths: 12:04.5 becomes 12:05.0, and the journal
    // records the reading that results.
    race.digit(72, ClickButton::Left);
    race.stop();
    // Row 12 shows slot 1 while the lists are this short, so row 13 is slot 2, the first of the
    // three unknown runners, and row 14 below is slot 3.
    race.pick(13);
    race.bib(9);
    race.delete_bib_at(14);
    race.delete_time_at(12);
    race.undo();
    race.page(true);  // the page shown is no change of the race
    // The arrival is queued and then written by its own call. It comes last in the file, although
    // its stamp equals that of the TIME line far above.
    f.journal.record_arrival(later);
    ASSERT_TRUE(f.journal.write_arrivals());
    const std::string at_gun = wall_clock_text(kWallMs) + " " + std::to_string(gun) + " ";
    const std::string at_later =
        wall_clock_text(kWallMs + 724'500) + " " + std::to_string(later) + " ";
    const std::vector<std::string> expected = {
        "TALVORN RACE JOURNAL 2",
        at_gun + "BOOT \"boot-1\"",
        at_gun +
            "RACE NAME \"XC Race        \" FILE \"TALVORN.TXT    \" BIBS \"0001\" \"0333\" "
            "LOCATION CURRENT",
        at_gun + "START AT 00:00.0",
        at_later + "TIME SLOT 1 12:04.5",
        at_later + "BIB SLOT 1 0005 CELL 5",
        at_later + "UNKNOWN SLOT 2 COUNT 3",
        at_later + "DIGIT SECONDS-UNITS UP TO 12:05.0",
        at_later + "STOP AT 12:05.0",
        at_later + "PICK SLOT 2 9999",
        at_later + "REPLACE SLOT 2 0009 CELL 9 WAS 9999 CELL 0",
        at_later + "DELETE-BIB SLOT 3 9999 CELL 0",
        at_later + "DELETE-TIME SLOT 1 12:04.5",
        at_later + "UNDO DELETE-TIME SLOT 1 12:04.5",
        at_later + "ARRIVAL SPACE",
    };
    EXPECT_EQ(lines_of(f.text()), expected);
}

TEST(RaceJournal, ASpaceThatRecordsNothingIsJournalledAsSuch) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    race.space();  // the clock at 00:00.0
    const std::vector<std::string> lines = lines_of(f.text());
    // The header, BOOT, RACE and the SPACE. A refused SPACE still gets a line with its reason, but
    // the replay gives it no time slot.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[3].ends_with(" SPACE NOT RECORDED AT 00:00.0 CLOCK-AT-ZERO")) << lines[3];
    EXPECT_EQ(f.replayed().table.next_time_slot, 1);
}

TEST(RaceJournal, ATornLastLineIsPassedOverAndNotCountedUnread) {
    Fixture f;
    random_race(f.race, 5, 200);
    const FinishTable before_last = f.race.table;
    f.race.space();
    const FinishTable after_space = f.race.table;
    f.race.unknown(1);
    std::string text = f.text();
    // Start of the last line. The search begins two characters from the end to step over the line
    // feed that closes that line.
    const std::size_t last_line = text.rfind('\n', text.size() - 2) + 1;
    // Leaves 1 character, 10 characters, or the whole last line without its line feed. Even the
    // last counts as torn: an entry is taken only once its line feed is there.
    for (std::size_t keep : {std::size_t{1}, std::size_t{10}, text.size() - last_line - 1}) {
        const auto r = replay_journal(std::string_view(text).substr(0, last_line + keep));
        ASSERT_TRUE(r.has_value()) << keep;
        EXPECT_TRUE(r->torn_last_line) << keep;
        EXPECT_EQ(r->lines_unread, 0) << keep;
        EXPECT_TRUE(same_race(r->table, after_space)) << keep;
    }
    // Guards the checks above: had the SPACE changed nothing, they could not tell a replay that
    // kept it from one that dropped it.
    EXPECT_FALSE(same_race(before_last, after_space));
    EXPECT_TRUE(same_race(replay_journal(text)->table, f.race.table));
    // Space a store keeps ahead reads as NUL bytes after the last line.
    EXPECT_TRUE(same_race(replay_journal(text + std::string(4096, '\0'))->table, f.race.table));
}

TEST(RaceJournal, UnreadableLinesArePassedOverCountedAndNamed) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    race.start();
    race.wait_ms(5000);
    race.space();
    race.wait_ms(5000);
    race.space();
    // No wait before this SPACE, so the second and third times carry the same instant and differ
    // only in their slots.
    race.space();
    race.bib(7);
    std::string text = f.text();
    const std::size_t second_time = text.find(" TIME ", text.find(" TIME ") + 1);
    // Same length as the text it replaces, and done before the insertion below, which would shift
    // the position just found.
    text.replace(second_time, 6, " TYME ");
    text.insert(text.find('\n') + 1, "garbage\n");
    const auto r = replay_journal(text);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->lines_unread, 2);
    // Three SPACEs were recorded and one is now unreadable. The third entry named slot 3 but lands
    // in slot 2, so a skipped line leaves no hole in the list.
    EXPECT_EQ(r->table.next_time_slot, 3);  // the third SPACE is still there
    EXPECT_EQ(r->table.slot(1).bib, 7);     // and the bib after it
    EXPECT_TRUE(recovery_summary(*r).ends_with(", 2 LINES UNREAD")) << recovery_summary(*r);
}

TEST(RaceJournal, WhatCannotBeOfferedSaysWhy) {
    const std::string at = wall_clock_text(kWallMs) + " 1000 ";
    // A well-formed race line shared by several cases. It replays by itself after the loop, so
    // where a case using it is refused, the cause is what the case puts before it.
    const std::string race = at +
                             "RACE NAME \"A              \" FILE \"B              \" BIBS "
                             "\"0001\" \"0333\" LOCATION CURRENT\n";
    // One text and the reason expected for refusing it. A bad or cut header is NotAJournal, a good
    // header without a race line is NoRace, and a race line whose settings break the rules is
    // SettingsRefused.
    struct Case {
        const char* what;
        std::string text;
        JournalProblem problem;
    };
    const Case cases[] = {
        {"empty", "", JournalProblem::NotAJournal},
        {"a blank line", "\n", JournalProblem::NotAJournal},
        {"a header cut short", "TALVORN RACE JOURNAL 2", JournalProblem::NotAJournal},
        {"the header alone", "TALVORN RACE JOURNAL 2\n", JournalProblem::NoRace},
        {"a later format", "TALVORN RACE JOURNAL 3\n" + race, JournalProblem::NewerFormat},
        {"no header", race, JournalProblem::NotAJournal},
        {"a results file", "  1  0012 12:04.5\r\n  2  0044 12:09.1\r\n",
         JournalProblem::NotAJournal},
        {"entries and no race", "TALVORN RACE JOURNAL 2\n" + at + "TIME SLOT 1 00:10.0\n",
         JournalProblem::NoRace},
        {"a name of 300 characters",
         "TALVORN RACE JOURNAL 2\n" + at + "RACE NAME \"" + std::string(300, 'x') +
             "\" FILE \"B              \" BIBS \"0001\" \"0333\" LOCATION CURRENT\n",
         JournalProblem::SettingsRefused},
        {"a control character in a name",
         "TALVORN RACE JOURNAL 2\n" + at +
             "RACE NAME \"A\\x07             \" FILE \"B              \" BIBS \"0001\" \"0333\" "
             "LOCATION CURRENT\n",
         JournalProblem::SettingsRefused},
        {"a range the set-up screen refuses",
         "TALVORN RACE JOURNAL 2\n" + at +
             "RACE NAME \"A              \" FILE \"B              \" BIBS \"0001\" \"2000\" "
             "LOCATION CURRENT\n",
         JournalProblem::SettingsRefused},
    };
    for (const Case& c : cases) {
        const JournalReading reading = read_journal(c.text);
        EXPECT_FALSE(reading.race.has_value()) << c.what;
        EXPECT_EQ(reading.problem, c.problem) << c.what;
    }
    EXPECT_TRUE(replay_journal("TALVORN RACE JOURNAL 2\n" + race).has_value());
    // CR LF line ends read as LF.
    std::string crlf = "TALVORN RACE JOURNAL 2\r\n" + race;
    // The text ends in a bare line feed from the shared race line; this puts a CR before it, so
    // both lines end in CR LF.
    crlf.insert(crlf.size() - 1, "\r");
    EXPECT_TRUE(replay_journal(crlf).has_value());
}

TEST(RaceJournal, NamesRoundTripWhateverTheyHold) {
    // Quotes and backslashes would end or bend a quoted field if written as they are. The name
    // holding \x41 as plain text must come back as those four characters, not as the letter A, and
    // outer and doubled spaces must survive.
    const std::string names[] = {
        "XC Race        ",    "  spaced  out  ",  "say \"go\"      ", "back\\slash\\   ",
        "\\\"\\x41\"       ", "ends with \\    ", "\"              ", "  \\x  trailin ",
    };
    for (const std::string& name : names) {
        Fixture f;
        RaceSettings s = settings_for(name, "0001", "0333");
        // The save name goes through the same quoting as the race name, so it is given the same
        // awkward characters. The Diskette location below covers the choice the other tests leave
        // at its default.
        s.file_save_name = name.substr(0, 14) + "?";
        s.file_location = FileLocation::Diskette;
        ASSERT_TRUE(f.race.begin(s));
        const ReplayedRace r = f.replayed();
        expect_same_settings(r.settings, s);
    }
}

TEST(RaceJournal, SummaryCountsTimesAndBibsFromTheStart) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    // Characters 11 to 15 of the stamp are hours and minutes, after the date and the T: "14:02".
    // The summary shows them before the clock starts, so they come from the race being begun and
    // not from the gun.
    const std::string start_hhmm = wall_clock_text(kWallMs).substr(11, 5);
    EXPECT_EQ(recovery_summary(f.replayed()), "0 TIMES 0 BIBS FROM " + start_hhmm);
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
    // 1 + 122 times, and one unknown runner + 119 bibs. The first summary has 0 and the second has
    // 1, which covers the singular and plural words.
    EXPECT_EQ(recovery_summary(f.replayed()), "123 TIMES 120 BIBS FROM " + start_hhmm);
}

// A running clock: 11:00.0 since a digit click, 12:04.5 at the crash.
ReplayedRace crashed_with_the_clock_running(Fixture& f) {
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    race.start();
    race.wait_ms(60'000);
    // One minute after the start the clock shows 01:00.0; raising the tens of minutes makes it
    // 11:00.0, and it runs on without a stop.
    race.digit(68, ClickButton::Left);  // 11:00.0, running on from there
    race.wait_ms(64'500);               // 12:04.5
    race.space();
    // A ClockReading is minutes and tenths of a second within the minute: 12:04.5 is {12, 45}.
    EXPECT_EQ(race.race_clock.read(), (ClockReading{12, 45}));
    return f.replayed();
}

TEST(RaceJournal, OnTheSameBootARunningClockCountsOnFromItsStamps) {
    Fixture f;
    const ReplayedRace r = crashed_with_the_clock_running(f);
    ASSERT_TRUE(r.clock.running);
    // The base is the reading the digit click left, 11 minutes of 600 tenths each. The time run
    // since then comes from the start stamp.
    EXPECT_EQ(r.clock.base_tenths, 11 * 600);
    // 95.3 s later by the monotonic clock; the wall clock was set back an hour.
    f.clock.advance_us(95'300'000);
    // On the same boot the monotonic clock alone decides, so an hour lost on the wall clock must
    // neither change the reading nor be reported as a jump.
    f.clock.set_wall_clock_ms(kWallMs - 3'600'000);
    RaceSettings settings;
    FinishTable table;
    CorrectionHistory corrections;
    RaceClock race_clock(f.clock);
    const RecoveryNotes notes =
        recover(r, settings, table, corrections, race_clock, f.clock, kBoot);
    EXPECT_TRUE(notes.same_boot);
    EXPECT_FALSE(notes.wall_clock_jumped);
    EXPECT_TRUE(race_clock.running());
    // 13 minutes and 39.8 s. The next check moves on 0.2 s to 13:40.0, which shows the clock is
    // really running and not just set to the right reading.
    EXPECT_EQ(race_clock.read(), (ClockReading{13, 398}));  // 12:04.5 + 1:35.3
    f.clock.advance_us(200'000);
    race_clock.advance();
    EXPECT_EQ(race_clock.read(), (ClockReading{13, 400}));
    EXPECT_TRUE(same_race(table, f.race.table));
}

TEST(RaceJournal, AcrossARebootTheWallClockBridgesTheGap) {
    Fixture f;
    const ReplayedRace r = crashed_with_the_clock_running(f);
    // After a reboot the old monotonic stamps say nothing, so the gap is measured by the wall
    // clock. The uptime is the least that can have passed; a gap below it marks the wall clock as
    // wrong, and the uptime is added instead.
    struct Case {
        const char* what;
        std::int64_t gap_ms;     // by the wall clock, from the journal's last line
        std::int64_t uptime_us;  // the new boot's monotonic clock
        ClockReading expected;
        bool jumped;
    };
    const Case cases[] = {
        {"a plain gap", 95'300, 20'000'000, {13, 398}, false},
        {"a clock set back", -600'000, 20'000'000, {12, 245}, true},  // 12:04.5 + 20 s up
        {"a gap shorter than the uptime", 5'000, 20'000'000, {12, 245}, true},
    };
    for (const Case& c : cases) {
        ManualClock later(8LL * 360000);
        // Brings the new boot's monotonic clock to the uptime of the case, whatever value it was
        // built with.
        later.advance_us(c.uptime_us - later.monotonic_us());
        // Makes the wall clock read the journal's last instant plus the gap, whatever the
        // monotonic clock stands at. For 20 s of uptime the term taken away is -980,000 ms, so the
        // value set is the gap plus 980 s.
        later.set_wall_clock_ms(f.clock.wall_clock_ms() + c.gap_ms -
                                (later.monotonic_us() - 1'000'000'000) / 1000);
        RaceSettings settings;
        FinishTable table;
        CorrectionHistory corrections;
        RaceClock race_clock(later);
        const RecoveryNotes notes =
            recover(r, settings, table, corrections, race_clock, later, "boot-2");
        EXPECT_FALSE(notes.same_boot) << c.what;
        EXPECT_EQ(notes.wall_clock_jumped, c.jumped) << c.what;
        EXPECT_EQ(race_clock.read(), c.expected) << c.what;
    }
}

TEST(RaceJournal, AStoppedClockComesBackShowingItsReading) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    race.start();
    race.wait_ms(90'000);
    race.stop();
    // Changing a digit of a stopped clock alters its reading and leaves it stopped. The journal
    // must bring back this reading, not the 01:30.0 of the STOP line.
    race.digit(71, ClickButton::Other);  // 01:30.0 -> 01:20.0
    ManualClock later;
    later.set_wall_clock_ms(f.clock.wall_clock_ms() + 3'600'000);
    RaceSettings settings;
    FinishTable table;
    CorrectionHistory corrections;
    RaceClock race_clock(later);
    recover(f.replayed(), settings, table, corrections, race_clock, later, "boot-2");
    EXPECT_FALSE(race_clock.running());
    EXPECT_EQ(race_clock.read(), (ClockReading{1, 200}));
    // Five seconds of clock time after an hour's gap: neither may move a stopped clock.
    later.advance_us(5'000'000);
    race_clock.advance();
    EXPECT_EQ(race_clock.read(), (ClockReading{1, 200}));
}

TEST(RaceJournal, ASpaceThatArrivedButWasNeverTakenIsRecordedAtItsStamp) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    race.start();
    race.wait_ms(10'000);
    // Taken by the loop: journalled at its arrival and again as a time.
    f.journal.record_arrival(f.clock.monotonic_us());
    race.space();
    // 2.34 s brings the clock to 12.34 s. Readings drop the hundredths, so the time expected below
    // is 123 tenths, and 173 after five more seconds.
    race.wait_ms(2'340);
    const std::int64_t blocked_at = f.clock.monotonic_us();  // 00:12.3
    f.journal.record_arrival(blocked_at);
    race.wait_ms(5'000);
    f.journal.record_arrival(f.clock.monotonic_us());  // 00:17.3
    // No later change follows to carry the waiting arrivals to the file, so they are written by
    // hand.
    ASSERT_TRUE(f.journal.write_arrivals());
    // The loop never took the last two: killed while it was blocked.
    const ReplayedRace r = f.replayed();
    // Three arrivals are in the file, but the first has a TIME entry with its stamp and is spent
    // on it. The two left over become times at their own stamps, which gives slots 1 to 3.
    EXPECT_EQ(r.arrivals_recorded, 2);
    ASSERT_EQ(r.table.next_time_slot, 4);  // no SPACE twice
    EXPECT_EQ(r.table.slot(1).seconds_tenths, 100);
    EXPECT_EQ(r.table.slot(2).seconds_tenths, 123);
    EXPECT_EQ(r.table.slot(3).seconds_tenths, 173);
    // They go into the new journal as times: a second crash keeps them, once.
    TempDir again;
    JournalStore store(again.path() / "talvorn");
    RaceJournal journal(store, f.clock, kBoot);
    // The replay's own lines become the new journal. They hold the two rescued SPACEs as ordinary
    // times, so the second replay finds no arrival left to turn into a time.
    ASSERT_TRUE(journal.resume_race(r.lines));
    std::string text;
    ASSERT_EQ(store.read_unfinished(text), JournalStatus::Ok);
    const auto r2 = replay_journal(text);
    ASSERT_TRUE(r2.has_value());
    EXPECT_EQ(r2->arrivals_recorded, 0);
    EXPECT_TRUE(same_race(r2->table, r.table));
}

// Two SPACEs of one read share a stamp: the loop took the first, not the second.
TEST(RaceJournal, TwoSpacesOfOneStampAreTakenOneEach) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    race.start();
    race.wait_ms(4'000);
    const std::int64_t both = f.clock.monotonic_us();
    f.journal.record_arrival(both);
    f.journal.record_arrival(both);
    // Writes one TIME for two arrivals. write_arrivals is not called here: the arrivals reach the
    // file along with this change.
    race.space();
    // An entry of another kind with the same stamp must not use up the second arrival. Pairing
    // goes by stamp and by SPACE together.
    race.unknown(1);  // a click of the same instant
    const ReplayedRace r = f.replayed();
    EXPECT_EQ(r.arrivals_recorded, 1);
    ASSERT_EQ(r.table.next_time_slot, 3);
    EXPECT_EQ(r.table.slot(2).seconds_tenths, 40);
}

// The reader stamps a SPACE before it hands it on; the loop may journal a
// change stamped later in between. That change does not make the SPACE taken.
TEST(RaceJournal, AnArrivalIsTakenOnlyByASpaceOfItsOwnStamp) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    race.start();
    race.wait_ms(7'000);
    f.journal.record_arrival(f.clock.monotonic_us());  // 00:07.0
    ASSERT_TRUE(f.journal.write_arrivals());
    race.wait_ms(1);
    race.unknown(1);  // stamped just after it, journalled before the loop took it
    const ReplayedRace r = f.replayed();
    EXPECT_EQ(r.arrivals_recorded, 1);
    ASSERT_EQ(r.table.next_time_slot, 2);
    EXPECT_EQ(r.table.slot(1).seconds_tenths, 70);
}

// The loop takes a SPACE whose arrival is on disk while a later arrival is
// still queued: that write takes the later arrival with it and syncs it,
// whichever of the two threads gets there first.
TEST(RaceJournal, AnArrivalTakenIntoTheLoopsWriteIsSyncedBeforeItReturns) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Fixture f;
        LiveRace& race = f.race;
        race.begin(settings_for("XC Race", "0001", "0333"));
        race.start();
        race.wait_ms(5'000);
        const std::int64_t first = f.clock.monotonic_us();
        f.journal.record_arrival(first);
        ASSERT_TRUE(f.journal.write_arrivals());
        race.wait_ms(1);
        f.journal.record_arrival(f.clock.monotonic_us());
        race.keeper.apply(RaceChange{RecordTime{}, first, 0});
        const std::string text = f.text();
        int arrivals = 0;
        for (auto at = text.find("ARRIVAL SPACE"); at != std::string::npos;
             at = text.find("ARRIVAL SPACE", at + 1)) {
            ++arrivals;
        }
        ASSERT_EQ(arrivals, 2);
    }
}

// A stamp of 0 is no reader's stamp (to the race keeper it means "now"): such
// an arrival places no time, and the lines kept read back to the same race.
TEST(RaceJournal, AnArrivalStampedZeroPlacesNothing) {
    const std::string text =
        "TALVORN RACE JOURNAL 2\n"
        "2026-12-18T14:02:11.250+01:00 1003750000 RACE NAME \"XC Race        \" FILE "
        "\"TALVORN.TXT    \" BIBS \"0001\" \"0333\" LOCATION CURRENT\n"
        "2026-12-18T14:02:15.000+01:00 1007500000 START AT 00:00.0\n"
        "2026-12-18T14:14:34.400+01:00 1746900000 STOP AT 12:05.0\n"
        "2026-12-18T14:14:31.400+01:00 0000 ARRIVAL SPACE\n";
    const auto race = replay_journal(text);
    ASSERT_TRUE(race.has_value());
    EXPECT_EQ(race->arrivals_recorded, 0);
    EXPECT_EQ(race->table.next_time_slot, 1);
    std::string again = "TALVORN RACE JOURNAL 2\n";
    for (const std::string& line : race->lines) {
        again += line + "\n";
    }
    const auto replayed = replay_journal(again);
    ASSERT_TRUE(replayed.has_value());
    EXPECT_EQ(replayed->table.next_time_slot, 1);
}

// An arrival the loop never took is recorded at its own wall-clock time: one
// worked back from a much later line's stamp fell before any date a journal
// line can hold, so the recorded time did not read back (found by fuzzing).
TEST(RaceJournal, AnUntakenArrivalIsRecordedAtItsOwnWallClockTime) {
    const std::string text =
        "TALVORN RACE JOURNAL 2\n"
        "2026-12-18T14:02:11.250+01:00 1003750000 RACE NAME \"XC Race        \" FILE "
        "\"TALVORN.TXT    \" BIBS \"0001\" \"0333\" LOCATION CURRENT\n"
        "2026-12-18T14:02:15.000+01:00 1007500000 START AT 00:00.0\n"
        "2026-12-18T14:14:19.512+01:00 1732012000 ARRIVAL SPACE\n"
        "2026-12-18T14:14:36.400+01:00 174890000748900000 ARRIVAL SPACE\n";
    const auto race = replay_journal(text);
    ASSERT_TRUE(race.has_value());
    ASSERT_EQ(race->arrivals_recorded, 2);
    std::string again = "TALVORN RACE JOURNAL 2\n";
    bool first_slot_at_its_arrival = false;
    for (const std::string& line : race->lines) {
        again += line + "\n";
        // The same instant, in whatever zone the tests run in.
        first_slot_at_its_arrival = first_slot_at_its_arrival ||
                                    (line.starts_with("2026-12-18T1") &&
                                     line.find(" 1732012000 TIME SLOT 1 ") != std::string::npos);
    }
    EXPECT_TRUE(first_slot_at_its_arrival) << again;
    const auto replayed = replay_journal(again);
    ASSERT_TRUE(replayed.has_value());
    EXPECT_EQ(replayed->lines_unread, 0) << again;
    for (int slot = 1; slot <= 2; ++slot) {
        EXPECT_EQ(replayed->table.slot(slot).minutes, race->table.slot(slot).minutes) << slot;
        EXPECT_EQ(replayed->table.slot(slot).seconds_tenths, race->table.slot(slot).seconds_tenths)
            << slot;
    }
}

TEST(RaceJournal, AnArrivalFollowsTheRulesTheLoopWouldHave) {
    Fixture f;
    LiveRace& race = f.race;
    race.begin(settings_for("XC Race", "0001", "0333"));
    f.journal.record_arrival(f.clock.monotonic_us());  // the clock at 00:00.0
    race.space();                                      // taken: "SPACE NOT RECORDED"
    race.start();
    race.wait_ms(3'000);
    race.stop();
    race.wait_ms(3'000);
    f.journal.record_arrival(f.clock.monotonic_us());  // a stopped clock shows 00:03.0
    ASSERT_TRUE(f.journal.write_arrivals());
    const ReplayedRace r = f.replayed();
    EXPECT_EQ(r.arrivals_recorded, 1);
    ASSERT_EQ(r.table.next_time_slot, 2);
    EXPECT_EQ(r.table.slot(1).seconds_tenths, 30);
}

TEST(RaceJournal, AFailedWriteIsToldOnceAndWrittenAtTheNextChange) {
    Fixture f;
    LiveRace& race = f.race;
    ASSERT_TRUE(race.begin(settings_for("XC Race", "0001", "0333")));
    race.start();
    race.wait_ms(10'000);
    EXPECT_FALSE(f.journal.take_warning());

    // From here each write fails, but the race goes on in memory. The changes wait in the journal,
    // which is why each call below returns false.
    f.store.inject_write_error(ENOSPC);
    EXPECT_FALSE(race.space());
    EXPECT_TRUE(f.journal.take_warning());
    // Reading the warning clears it, and further failures of the same spell do not raise it again,
    // so the operator is told once.
    EXPECT_FALSE(f.journal.take_warning());
    EXPECT_FALSE(race.grid(1, 2));
    EXPECT_FALSE(race.space());
    EXPECT_FALSE(f.journal.take_warning());  // still the same spell
    EXPECT_FALSE(f.journal.up_to_date());

    f.store.inject_write_error(0);
    // The first change after the disk recovers also writes those still waiting. Two SPACEs, then
    // bib 1 and this unknown runner, leave both next slots at 3.
    EXPECT_TRUE(race.unknown(1));
    EXPECT_TRUE(f.journal.up_to_date());
    EXPECT_FALSE(f.journal.take_warning());
    const ReplayedRace r = f.replayed();
    EXPECT_TRUE(same_race(r.table, race.table));  // nothing missing, nothing twice
    EXPECT_EQ(r.table.next_time_slot, 3);
    EXPECT_EQ(r.table.next_bib_slot, 3);

    f.store.inject_write_error(EIO);  // a new spell is told again
    EXPECT_FALSE(race.space());
    EXPECT_TRUE(f.journal.take_warning());
}

TEST(RaceJournal, NoStateDirectoryNeverStopsTheRace) {
    ManualClock clock;
    // A store with no directory at all, where each write fails from the beginning. The race must
    // still take its times; just the journal's answers turn false.
    JournalStore store(std::nullopt);
    RaceJournal journal(store, clock, kBoot);
    LiveRace race(clock, journal);
    EXPECT_FALSE(race.begin(settings_for("XC Race", "0001", "0333")));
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
    EXPECT_FALSE(f.race.begin(settings_for("XC Race", "0001", "0333")));
    // The start is kept too, although there is no file yet to add it to.
    EXPECT_FALSE(f.race.start());
    std::string text;
    EXPECT_EQ(f.store.read_unfinished(text), JournalStatus::NoJournal);
    f.store.inject_write_error(0);
    f.race.wait_ms(3000);
    EXPECT_TRUE(f.race.space());
    const ReplayedRace r = f.replayed();
    EXPECT_TRUE(same_race(r.table, f.race.table));
    EXPECT_TRUE(r.clock.running);
    // The new race, the clock start and the time, though the first two happened while no file
    // could be made. The BOOT line is not counted as an entry.
    EXPECT_EQ(r.entries, 3);
}

TEST(RaceJournal, ARecoveredRaceGoesOnInANewJournalAndSurvivesASecondCrash) {
    Fixture f;
    random_race(f.race, 11, 300);
    // The random actions may leave the clock stopped or, through digit clicks, near zero. It has
    // to run and show more than zero, or the SPACE below would record no time and tearing its line
    // would prove nothing.
    if (!f.race.race_clock.running()) {
        f.race.start();
    }
    f.race.wait_ms(1500);
    ASSERT_FALSE(f.race.race_clock.read().is_zero());
    const FinishTable at_crash = f.race.table;
    f.race.space();
    // The crash tore the last line.
    std::string torn = f.text();
    // Cuts off the line feed and three characters more, so the time just recorded is lost. The
    // replay must give the race as it stood before that SPACE.
    torn.resize(torn.size() - 4);
    // Closed first, so the file is not open in the store while it is overwritten with the torn
    // text.
    f.store.close();
    std::ofstream(*f.store.current_path(), std::ios::binary | std::ios::trunc) << torn;

    // The next run of the program.
    JournalStore store(f.temp.path() / "talvorn");
    std::string text;
    ASSERT_EQ(store.read_unfinished(text), JournalStatus::Ok);
    const auto r = replay_journal(text);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->torn_last_line);
    EXPECT_TRUE(same_race(r->table, at_crash));
    RaceJournal journal(store, f.clock, kBoot);
    LiveRace race(f.clock, journal);
    // Fills the new race's own members in place, so its keeper goes on from the recovered state.
    // It runs before resume_race, which opens the new journal and moves the old one to the
    // archive.
    recover(*r, race.settings, race.table, race.corrections, race.race_clock, f.clock, kBoot);
    ASSERT_TRUE(journal.resume_race(r->lines));
    // The torn journal is kept whole in the archive.
    ASSERT_EQ(store.archives().size(), 1u);
    std::ifstream archived(store.archives().back(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(archived), {}), torn);
    race.wait_ms(2000);
    race.space();
    race.grid(7, 3);
    // Undo goes through the recovered correction history, which is compared with the second replay
    // below.
    race.undo();
    race.stop();
    // A second crash: the new journal replays to the race as it went on.
    std::string again;
    ASSERT_EQ(store.read_unfinished(again), JournalStatus::Ok);
    const auto r2 = replay_journal(again);
    ASSERT_TRUE(r2.has_value());
    EXPECT_EQ(r2->lines_unread, 0);
    EXPECT_TRUE(same_race(r2->table, race.table));
    EXPECT_EQ(r2->corrections, race.corrections);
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
    // True because no change is waiting: with the race ended, the journal takes this time as
    // nothing to write and starts no new file.
    EXPECT_TRUE(f.race.space());  // outside a race nothing is written
    EXPECT_EQ(f.store.read_unfinished(text), JournalStatus::NoJournal);

    // A journal left unfinished, then "N" to the question: archived, not deleted.
    random_race(f.race, 6, 50);
    f.store.close();
    JournalStore next_run(f.temp.path() / "talvorn");
    RaceJournal journal(next_run, f.clock, kBoot);
    ASSERT_TRUE(journal.archive_unfinished());
    EXPECT_EQ(next_run.read_unfinished(text), JournalStatus::NoJournal);
    // One archive from the race that was ended and one from the race left unfinished.
    EXPECT_EQ(next_run.archives().size(), 2u);
}

// A journal the version before this one wrote: clicks at screen positions.
// It still recovers, through the grid layout, and goes on in the new format.
TEST(RaceJournal, AJournalOfTheFirstFormatStillRecovers) {
    const std::string start = "2026-12-18T14:02:11.250";
    const std::string later = "2026-12-18T14:14:19.512";
    // Worked through: row 13 is slot 2, holding 339, and the click on 26 replaces it. The two
    // unknown runners stay in slots 3 and 4. Deleting the time in row 12 removes 12:04.5, and the
    // digit click sets the clock to 12:06.0.
    const std::string v1 =
        "TALVORN RACE JOURNAL 1\n" + start +
        " SETTINGS RACE \"XC Race        \" FILE \"TALVORN.TXT    \" BIBS "
        "\"0001\" \"0700\" LOCATION CURRENT\n" +
        start + " CLOCK START 00:00.0 1797602531250\n" + later + " TIME 12:04.5\n" + later +
        " TIME 12:05.1\n" + later + " BIB 0005 AT 5 2 PAGE 1\n" + later + " PAGE 2\n" + later +
        " BIB 0339 AT 6 1 PAGE 2\n" + later + " UNKNOWN 2\n" + later + " PICK 13\n" + later +
        " PAGE 1\n" + later + " BIB 0026 AT 1 5 PAGE 1\n" + later + " DELETE-TIME 12\n" + later +
        " CLOCK DIGIT 72 LEFT 12:06.0 1797603259512\n";
    const auto r = replay_journal(v1);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->format, 1);
    EXPECT_EQ(r->lines_unread, 0);
    EXPECT_EQ(r->start_time, "14:02");
    const FinishTable& t = r->table;
    ASSERT_EQ(t.next_time_slot, 2);
    // 12:05.1 moved up into slot 1 after the delete; the field holds tenths within the minute, so
    // 51.
    EXPECT_EQ(t.slot(1).seconds_tenths, 51);
    ASSERT_EQ(t.next_bib_slot, 5);
    EXPECT_EQ(t.slot(1).bib, 5);
    EXPECT_EQ(t.slot(2).bib, 26);  // replaced 339, which went back to the grid
    EXPECT_EQ(t.cell(339).bib, 339);
    EXPECT_EQ(t.slot(3).bib, kUnknownRunnerBib);
    EXPECT_TRUE(r->clock.running);
    // 12:06.0 in tenths: 12 minutes of 600, plus 60. The base is the reading the digit click set,
    // not the time since the start.
    EXPECT_EQ(r->clock.base_tenths, 12 * 600 + 60);
    // Taken up again, it is written in the new format and reads back the same.
    TempDir temp;
    JournalStore store(temp.path() / "talvorn");
    ManualClock clock;
    RaceJournal journal(store, clock, kBoot);
    // The replay restates the old screen clicks as entries of the new format, so the lines it
    // hands over fit under the new header.
    ASSERT_TRUE(journal.resume_race(r->lines));
    std::string text;
    ASSERT_EQ(store.read_unfinished(text), JournalStatus::Ok);
    EXPECT_TRUE(text.starts_with("TALVORN RACE JOURNAL 2\n"));
    const auto again = replay_journal(text);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(same_race(again->table, r->table));
}

}  // namespace
}  // namespace talvorn::timer

namespace talvorn::timer {
namespace {

// Settings replayed from a journal meet the set-up screen's own rules, the
// file save name's included.
TEST(RaceJournal, ReplayedSettingsPassTheSetUpScreensChecks) {
    const std::string at = wall_clock_text(kWallMs) + " 1000 ";
    // Builds a journal that differs only in its save name. The first name passes, which shows the
    // rest of the text is acceptable and the refusals below come from the name alone.
    auto journal = [&](const std::string& file) {
        return "TALVORN RACE JOURNAL 2\n" + at + "RACE NAME \"XC Race        \" FILE \"" + file +
               "\" BIBS \"0001\" \"0333\" LOCATION CURRENT\n";
    };
    EXPECT_TRUE(read_journal(journal("RESULTS.TXT    ")).race.has_value());
    // A name with a path in it and a blank name are among those refused. Refusal means the whole
    // race is not offered, rather than being offered with some other save name.
    for (const char* refused : {"TVCTL.DAT      ", "../outside.txt ", "               "}) {
        const JournalReading reading = read_journal(journal(refused));
        EXPECT_FALSE(reading.race.has_value()) << refused;
        EXPECT_EQ(reading.problem, JournalProblem::SettingsRefused) << refused;
    }
}

}  // namespace
}  // namespace talvorn::timer
