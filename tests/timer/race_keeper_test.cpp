// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/race_keeper.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "timer/journal/journal_encoding.hpp"
#include "timer/model/timing_changes.hpp"

namespace talvorn::timer {
namespace {

using platform::ManualClock;

// A journal that looks at the race at the moment each change is written.
struct SpyJournal final : ChangeJournal {
    // Left empty by the tests that only count lines. It runs before the line is stored, so during
    // the call the change is not yet in lines.
    std::function<void(const RaceChange&)> on_write;
    std::vector<std::string> lines;
    // Every write succeeds here, so the keeper meets no journal failure in these tests.
    bool write(const RaceChange& change) override {
        if (on_write) {
            on_write(change);
        }
        lines.push_back(change_line(change));
        return true;
    }
};

// Members are built in the order they are declared: race_clock needs clock, and keeper needs all
// the others, so keeper has to stay last. The tests read table and race_clock directly after an
// apply() to see what the keeper did to them.
struct Race {
    ManualClock clock;
    RaceSettings settings;
    FinishTable table;
    RaceClock race_clock{clock};
    CorrectionHistory corrections;
    SpyJournal journal;
    RaceKeeper keeper{RaceModel{settings, table, race_clock, corrections}, clock, &journal};

    // Stamps the change with the present time, as if the loop took the click at once; tests of a
    // late loop call keeper.apply() themselves. An empty optional fails the test but does not stop
    // it, so value_or() supplies an Undo instead of reading a value that is not there.
    ChangeEffects take(std::optional<ChangeValue> value) {
        EXPECT_TRUE(value.has_value());
        return keeper.apply(RaceChange{value.value_or(Undo{}), clock.monotonic_us(), 0});
    }
    // Moving the manual clock is not enough: race_clock.advance() brings the shown reading up to
    // it. 1'300 ms becomes 1,300,000 us.
    void wait_ms(std::int64_t ms) {
        clock.advance_us(ms * 1000);
        race_clock.advance();
    }
    // A race under way: bibs 1 to 400, four times, three bibs.
    void under_way() {
        RaceSettings s;
        s.ending_bib = "0400";
        take(NewRace{s});
        take(ClockStart{});
        // The times fall at 10, 20, 30 and 40 s. With only three bibs assigned, slot 4 has a time
        // and no bib, so next_time_slot is 5 and next_bib_slot is 4.
        for (int i = 0; i < 4; ++i) {
            wait_ms(10'000);
            take(RecordTime{});
        }
        take(AssignBib{5, 0, 0});
        take(AssignBib{6, 0, 0});
        take(AssignBib{7, 0, 0});
    }
    // Slots count from 1 and next_bib_slot is one past the last bib. The times column has its own
    // end, so the two lists may differ in length.
    std::vector<int> bibs() const {
        std::vector<int> out;
        for (int s = 1; s < table.next_bib_slot; ++s) {
            out.push_back(table.slot(s).bib);
        }
        return out;
    }
    // Minutes are left out, so these values are the whole time only for finishes under a minute,
    // as the ones here are: 40 s gives 400.
    std::vector<int> times() const {
        std::vector<int> out;
        for (int s = 1; s < table.next_time_slot; ++s) {
            out.push_back(table.slot(s).seconds_tenths);
        }
        return out;
    }
};

// Nothing of a change is in the race (so nothing can be drawn) before its
// journal line is written; after apply() returns, all of it is.
TEST(RaceKeeper, EveryChangeIsWrittenBeforeTheRaceShowsIt) {
    Race r;
    r.under_way();
    r.take(PickBib{2, 0});
    struct Step {
        const char* what;
        ChangeValue value;
    };
    // The steps run in turn on one race and lean on each other: the undo has the deleted bib to
    // put back, and the start needs the clock that the stop halted.
    const Step steps[] = {
        {"a time", RecordTime{}},
        {"a bib", AssignBib{9, 0, 0}},
        {"a group", AddUnknown{2, 0}},
        {"a pick", PickBib{1, 0}},
        {"a replacement", ReplaceBib{1, 20, 0, 0, 0}},
        {"a deleted time", DeleteTime{2, {}}},
        {"a deleted bib", DeleteBib{3, 0, 0}},
        {"an undo", Undo{}},
        {"a stop", ClockStop{}},
        {"a digit", ClockDigit{69, ClickButton::Left, std::nullopt}},
        {"a start", ClockStart{}},
    };
    for (const Step& step : steps) {
        r.wait_ms(1'300);
        // Taken after the wait, so that any later difference comes from apply() and not from time
        // passing.
        const FinishTable table_before = r.table;
        const RaceClock clock_before = r.race_clock;
        bool written = false;
        // Set afresh on each pass because it refers to that pass's local variables.
        r.journal.on_write = [&](const RaceChange&) {
            // Without this flag a change that skipped the journal would pass, since the checks
            // below would never run.
            written = true;
            EXPECT_TRUE(r.table == table_before) << step.what << ": the table changed first";
            EXPECT_EQ(r.race_clock.read(), clock_before.read()) << step.what;
            EXPECT_EQ(r.race_clock.running(), clock_before.running()) << step.what;
        };
        RaceChange change{step.value, r.clock.monotonic_us(), 0};
        const ChangeEffects effects = r.keeper.apply(change);
        EXPECT_TRUE(written) << step.what;
        EXPECT_TRUE(effects.changed) << step.what;
        // Steps show in different places: a stop or a start turns running() over, a digit alters
        // the reading, and the others alter the table. One difference is enough.
        EXPECT_TRUE(!(r.table == table_before) || r.race_clock.read() != clock_before.read() ||
                    r.race_clock.running() != clock_before.running())
            << step.what << ": nothing changed";
    }
}

TEST(RaceKeeper, AClickThatChangesNothingIsNotJournalledButEverySpaceIs) {
    Race r;
    r.under_way();
    const std::size_t before = r.journal.lines.size();
    r.take(AssignBib{5, 0, 0});  // already assigned
    r.take(DeleteTime{9, {}});   // no time there
    r.take(PickBib{50, 0});      // no bib there
    EXPECT_EQ(r.journal.lines.size(), before);
    r.take(ClockStop{});
    r.take(ClockDigit{68, ClickButton::Left, std::nullopt});
    EXPECT_EQ(r.journal.lines.size(), before + 2);
    r.take(ClockDigit{70, ClickButton::Left, std::nullopt});  // the colon: no digit
    EXPECT_EQ(r.journal.lines.size(), before + 2);
    // Called on the clock itself and not through the keeper, to bring the reading to zero. A SPACE
    // there records no time but must still leave a line.
    r.race_clock.stop_showing(ClockReading{});
    const std::size_t clock_lines = r.journal.lines.size();
    r.take(RecordTime{});
    // Stops the test on a mismatch, so that back() below is sure to be the line of this SPACE.
    ASSERT_EQ(r.journal.lines.size(), clock_lines + 1);
    EXPECT_TRUE(r.journal.lines.back().ends_with("SPACE NOT RECORDED AT 00:00.0 CLOCK-AT-ZERO"));
}

// A START, a STOP and a digit click count from their click's stamp, not
// from when the loop got round to them.
TEST(RaceKeeper, ClockChangesTakeTheirClicksStamp) {
    Race r;
    r.take(NewRace{RaceSettings{}});
    const std::int64_t click = r.clock.monotonic_us();
    r.clock.advance_us(3'000'000);  // the loop was busy for 3 s
    // The stamp is 3 s old when the change is applied, so the reading comes to 30 tenths and not
    // 0.
    r.keeper.apply(RaceChange{ClockStart{}, click, 0});
    r.race_clock.advance();
    EXPECT_EQ(r.race_clock.read(), (ClockReading{0, 30}));
    r.clock.advance_us(2'000'000);
    const std::int64_t stop_click = r.clock.monotonic_us();  // 00:05.0
    r.clock.advance_us(1'250'000);
    r.race_clock.advance();
    // 6.25 s have gone by since the start, but the stop was clicked at 5 s, so the reading goes
    // back to 00:05.0.
    r.keeper.apply(RaceChange{ClockStop{}, stop_click, 0});
    EXPECT_EQ(r.race_clock.read(), (ClockReading{0, 50}));
    r.keeper.apply(RaceChange{ClockStart{}, r.clock.monotonic_us(), 0});
    // The stamp is worked out before the clock moves. The clock then goes 6 s on, which leaves the
    // click 2 s in the past: 5 s + 4 s is 00:09.0, the digit makes it 10:09.0, and 2 s more give
    // 10:11.0.
    const std::int64_t digit_click = r.clock.monotonic_us() + 4'000'000;  // at 00:09.0
    r.clock.advance_us(6'000'000);
    r.keeper.apply(
        RaceChange{ClockDigit{68, ClickButton::Left, std::nullopt}, digit_click, 0});  // 10:09.0
    r.race_clock.advance();
    EXPECT_EQ(r.race_clock.read(), (ClockReading{10, 110}));  // 2 s on from the click
}

TEST(RaceKeeper, UndoPutsEachCorrectionBackAndWalksBack) {
    Race r;
    r.under_way();  // times 10, 20, 30, 40 s; bibs 5, 6, 7
    r.take(DeleteTime{2, {}});
    r.take(DeleteBib{1, 0, 0});
    r.take(PickBib{1, 0});
    r.take(ReplaceBib{1, 30, 0, 0, 0});  // bib 6 -> 30
    r.take(AddUnknown{3, 0});
    r.wait_ms(10'000);
    r.take(RecordTime{});  // a recording: not undone
    r.take(AssignBib{8, 0, 0});
    ASSERT_EQ(r.times(), (std::vector<int>{100, 300, 400, 500}));
    // Slot 1 went from 5 to 6 by the deletion and then to 30. The three 9999 entries are the
    // unknown group, and 8 came after them.
    ASSERT_EQ(r.bibs(), (std::vector<int>{30, 7, 9999, 9999, 9999, 8}));

    struct Expect {
        std::vector<int> times;
        std::vector<int> bibs;
        // A cell holds its bib while the bib is free to be clicked, and 0 while it is in the
        // table.
        int cell_5, cell_6, cell_30;
    };
    // Corrections come back last first. The time of 50 s and bib 8 were recorded after them and
    // stay throughout, bib 8 only moving as slots open or close before it.
    const Expect walk[] = {
        {{100, 300, 400, 500}, {30, 7, 8}, 5, 6, 0},          // the group removed
        {{100, 300, 400, 500}, {6, 7, 8}, 5, 0, 30},          // 30 back to 6
        {{100, 300, 400, 500}, {5, 6, 7, 8}, 0, 0, 30},       // 5 back into its place
        {{100, 200, 300, 400, 500}, {5, 6, 7, 8}, 0, 0, 30},  // the time back in slot 2
    };
    for (const Expect& e : walk) {
        const ChangeEffects effects = r.take(Undo{});
        EXPECT_TRUE(effects.changed);
        EXPECT_EQ(r.times(), e.times);
        EXPECT_EQ(r.bibs(), e.bibs);
        EXPECT_EQ(r.table.cell(5).bib, e.cell_5);
        EXPECT_EQ(r.table.cell(6).bib, e.cell_6);
        EXPECT_EQ(r.table.cell(30).bib, e.cell_30);
    }
    // Nothing left to undo: the bell, and the recordings stay.
    const ChangeEffects none = r.take(Undo{});
    EXPECT_FALSE(none.changed);
    EXPECT_TRUE(none.table.bell);
    EXPECT_EQ(r.times().size(), 5u);
}

// The last time and the last bib are undone like any other.
TEST(RaceKeeper, TheLastDeletedTimeOrBibCanBeUndone) {
    struct Case {
        const char* what;
        ChangeValue deletion;
        std::vector<int> times;
        std::vector<int> bibs;
    };
    const Case cases[] = {
        {"the last time", DeleteTime{4, {}}, {100, 200, 300}, {5, 6, 7}},
        {"the last bib", DeleteBib{3, 0, 0}, {100, 200, 300, 400}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Race r;
        r.under_way();
        r.take(c.deletion);
        ASSERT_EQ(r.times(), c.times);
        ASSERT_EQ(r.bibs(), c.bibs);
        const ChangeEffects effects = r.take(Undo{});
        EXPECT_TRUE(effects.changed);
        EXPECT_FALSE(effects.table.bell);
        EXPECT_EQ(r.times(), (std::vector<int>{100, 200, 300, 400}));
        EXPECT_EQ(r.bibs(), (std::vector<int>{5, 6, 7}));
    }
}

// Twelve times: the panel shows places 3-12. Deleting the newest (row 21)
// scrolls it to 2-11; the undo must scroll it back, or the newest time is
// hidden and every row click lands one place off.
TEST(RaceKeeper, UndoingADeletedTimeShowsThePanelAsBefore) {
    Race r;
    r.under_way();
    for (int i = 0; i < 8; ++i) {
        r.wait_ms(10'000);
        r.take(RecordTime{});
    }
    ASSERT_EQ(r.table.next_time_slot, 13);
    const int top_before = r.table.times_top_slot;
    r.take(DeleteTime{12, {}});
    EXPECT_NE(r.table.times_top_slot, top_before);
    r.take(Undo{});
    EXPECT_EQ(r.table.next_time_slot, 13);
    EXPECT_EQ(r.table.times_top_slot, top_before);
}

TEST(RaceKeeper, ADeletedBibClickedAgainIsNotPutBackTwice) {
    Race r;
    r.under_way();
    r.take(DeleteBib{1, 0, 0});
    r.take(AssignBib{5, 0, 0});  // the operator clicked it again: it is at the end now
    // The list is now 6, 7, 5. Putting the deleted 5 back into slot 1 would enter one runner
    // twice, so the undo must refuse with the bell.
    const std::vector<int> before = r.bibs();
    const ChangeEffects effects = r.take(Undo{});
    EXPECT_FALSE(effects.changed);
    EXPECT_TRUE(effects.table.bell);
    EXPECT_EQ(r.bibs(), before);
}

}  // namespace
}  // namespace talvorn::timer
