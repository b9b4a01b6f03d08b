// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/race_keeper.hpp"

#include <type_traits>

#include "timer/model/race_settings_rules.hpp"

namespace talvorn::timer {

namespace {

// A race worked on apart from the program's state until its change is journalled.
struct Trial {
    // These are values, not references, so a handler may alter them freely; dropping the trial is
    // all it takes to abandon a change.
    RaceSettings settings;
    FinishTable table;
    RaceClock clock;
    CorrectionHistory corrections;
};

ClockReading reading_at(const RaceClock& clock, std::int64_t stamp_us) {
    return clock.running() ? clock.reading_at(stamp_us) : clock.read();
}

ChangeEffects table_change(const TableEffects& effects) {
    ChangeEffects out;
    out.table = effects;
    TableEffects drawn = effects;
    // Only the local copy loses the bell. The returned table effects keep it, so a refused input
    // can still be heard while `changed` stays false.
    drawn.bell = false;  // a refused input changes nothing
    out.changed = drawn.any();
    return out;
}

struct Commit {
    // Each overload alters the trial and also fills in the change itself, so that the journal
    // holds settled results rather than a bare request. Optional fields that already have a value,
    // as in a replayed change, are used as they are and not worked out again from the clock or
    // table.
    Trial& t;
    std::int64_t stamp_us;

    ChangeEffects operator()(NewRace& c) const {
        t.settings = c.settings;
        reset_for_new_race(t.table, bib_number(c.settings.starting_bib),
                           bib_number(c.settings.ending_bib));
        t.clock.reset();
        t.corrections.clear();
        return ChangeEffects{{}, true, true, true};
    }
    ChangeEffects operator()(Restart&) const {
        // With both next slots at 1 the handlers below treat every slot as unused, since they
        // refuse slots at or beyond the next one. The settings and the rest of the table stay as
        // they were, unlike for NewRace.
        t.table.next_time_slot = 1;
        t.table.next_bib_slot = 1;
        t.clock.reset();
        t.corrections.clear();
        return ChangeEffects{{}, true, true, true};
    }
    ChangeEffects operator()(ClockStart& c) const {
        if (!c.from) {
            // A running clock is re-based on its reading at the click.
            c.from = reading_at(t.clock, stamp_us);
        }
        t.clock.run_from(*c.from, stamp_us);
        return ChangeEffects{{}, true, true, false};
    }
    ChangeEffects operator()(ClockStop& c) const {
        if (!c.at) {
            c.at = reading_at(t.clock, stamp_us);
        }
        t.clock.stop_showing(*c.at);
        return ChangeEffects{{}, true, true, false};
    }
    ChangeEffects operator()(ClockDigit& c) const {
        if (!c.after) {
            // The digit is stepped from the reading at the click's stamp, not from the one last
            // drawn, so a late-handled click on a running clock loses no time. A column that is no
            // digit leaves the trial untouched.
            c.after = RaceClock::digit_stepped(reading_at(t.clock, stamp_us), c.column, c.button);
            if (!c.after) {
                return {};
            }
        }
        if (t.clock.running()) {
            t.clock.run_from(*c.after, stamp_us);
        } else {
            t.clock.stop_showing(*c.after);
        }
        return ChangeEffects{{}, true, true, false};
    }
    ChangeEffects operator()(RecordTime& c) const {
        if (!c.reading) {
            c.reading = reading_at(t.clock, stamp_us);
        }
        if (!c.outcome) {
            // A zero reading is tested first, so a clock at zero with a full table counts as
            // ClockAtZero and stays silent; only TableFull rings the bell.
            c.outcome = c.reading->is_zero()                  ? RecordTime::Outcome::ClockAtZero
                        : t.table.next_time_slot > kSlotCount ? RecordTime::Outcome::TableFull
                                                              : RecordTime::Outcome::Recorded;
        }
        if (*c.outcome != RecordTime::Outcome::Recorded) {
            ChangeEffects none;
            none.table.bell = *c.outcome == RecordTime::Outcome::TableFull;
            return none;
        }
        // The slot is noted before the table call, while next_time_slot still names the place this
        // time will take.
        c.slot = t.table.next_time_slot;
        return table_change(record_finish_time(t.table, *c.reading));
    }
    ChangeEffects operator()(AssignBib& c) const {
        // The range is tested before the cell is looked up, and a bib of 0 marks a cell with
        // nothing to assign.
        if (c.cell < 1 || c.cell > kGridCellCount || t.table.cell(c.cell).bib == 0) {
            return {};
        }
        t.table.change_pending = false;
        c.bib = t.table.cell(c.cell).bib;
        c.slot = t.table.next_bib_slot;
        return table_change(assign_cell(t.table, c.cell));
    }
    ChangeEffects operator()(AddUnknown& c) const {
        t.table.change_pending = false;
        const int first = t.table.next_bib_slot;
        const ChangeEffects effects = table_change(add_unknown_runners(t.table, c.count));
        if (effects.changed) {
            c.slot = first;
            // The count is settled to the slots really taken, which can differ from the number
            // asked for: a next slot going from 10 to 13 gives 3. The correction carries this
            // number, so an undo works from what happened.
            c.count = t.table.next_bib_slot - first;
            t.corrections.push_back(
                Correction{Correction::Kind::Unknown, c.slot, {}, 0, 0, 0, 0, c.count});
        }
        return effects;
    }
    ChangeEffects operator()(ReplaceBib& c) const {
        if (c.slot < 1 || c.slot >= t.table.next_bib_slot) {
            return {};
        }
        // Copied before the call, because the slot's old bib and cell are needed afterwards for
        // the change and its correction. Valid slots run from 1 to one below the next bib slot.
        const FinishSlot before = t.table.slot(c.slot);
        const ChangeEffects effects = table_change(replace_bib(t.table, c.slot, c.cell));
        if (effects.changed) {
            c.old_bib = before.bib;
            c.old_cell = before.cell;
            c.bib = t.table.slot(c.slot).bib;
            t.corrections.push_back(Correction{
                Correction::Kind::Replace, c.slot, {}, c.old_bib, c.old_cell, c.bib, c.cell, 0});
        }
        return effects;
    }
    ChangeEffects operator()(PickBib& c) const {
        const ChangeEffects effects = table_change(pick_slot(t.table, c.slot));
        if (effects.changed) {
            c.bib = t.table.slot(c.slot).bib;
        }
        return effects;
    }
    ChangeEffects operator()(DeleteTime& c) const {
        if (c.slot < 1 || c.slot >= t.table.next_time_slot) {
            return {};
        }
        // A copy is needed here: once the time is deleted, the slot may hold the time that stood
        // below it.
        const FinishSlot before = t.table.slot(c.slot);
        const ChangeEffects effects = table_change(delete_time_at(t.table, c.slot));
        if (effects.changed) {
            c.time = ClockReading{before.minutes, before.seconds_tenths};
            t.corrections.push_back(Correction{Correction::Kind::DeleteTime, c.slot, c.time});
        }
        return effects;
    }
    ChangeEffects operator()(DeleteBib& c) const {
        if (c.slot < 1 || c.slot >= t.table.next_bib_slot) {
            return {};
        }
        // The bib and its cell are saved before the deletion, for the journal and for a later
        // undo.
        const FinishSlot before = t.table.slot(c.slot);
        const ChangeEffects effects = table_change(delete_bib_at(t.table, c.slot));
        if (effects.changed) {
            c.bib = before.bib;
            c.cell = before.cell;
            t.corrections.push_back(
                Correction{Correction::Kind::DeleteBib, c.slot, {}, c.bib, c.cell});
        }
        return effects;
    }
    ChangeEffects operator()(Undo& c) const {
        ChangeEffects out;
        if (t.corrections.empty()) {
            out.table.bell = true;
            return out;
        }
        // Copied rather than referenced, since pop_back destroys the element and `undone` still
        // needs it.
        const Correction last = t.corrections.back();
        if (!undo_correction(t.table, last, out.table)) {
            // The table no longer allows it: the operator hears so, and the
            // correction stays the next one to undo.
            out.table = TableEffects{};
            out.table.bell = true;
            return out;
        }
        t.corrections.pop_back();
        c.undone = last;
        out.changed = true;
        return out;
    }
};

}  // namespace

std::int64_t wall_clock_at(const platform::Clock& clock, std::int64_t stamp_us) {
    // The stamp's age is taken in microseconds and cut to milliseconds: a stamp 250,000
    // microseconds old gives the present wall clock less 250 ms.
    return clock.wall_clock_ms() - (clock.monotonic_us() - stamp_us) / 1000;
}

// The keeper owns none of these: the model's references, the clock and any journal must outlive
// it. The journal may be null, in which case apply writes nothing.
RaceKeeper::RaceKeeper(RaceModel model, const platform::Clock& clock, ChangeJournal* journal)
    : model_(model), clock_(clock), journal_(journal) {}

ChangeEffects RaceKeeper::apply(RaceChange& change) {
    // Zero stands for a stamp not yet set, so one that came with the change is kept. The stamp is
    // settled before the wall time because the wall time is derived from it.
    if (change.stamp_us == 0) {
        change.stamp_us = clock_.monotonic_us();
    }
    if (change.wall_ms == 0) {
        change.wall_ms = wall_clock_at(clock_, change.stamp_us);
    }
    Trial trial{model_.settings, model_.table, model_.clock, model_.corrections};
    // The visit comes before the write because it fills in the fields of the change that the
    // journal is to hold.
    const ChangeEffects effects = std::visit(Commit{trial, change.stamp_us}, change.value);
    const bool always_written = std::holds_alternative<RecordTime>(change.value);
    if (!effects.changed && !always_written) {
        return effects;
    }
    if (journal_ != nullptr) {
        // Written and synced before the race, and so the screen, shows it.
        journal_->write(change);
    }
    // A refused RecordTime reaches this point after being journalled, but its trial is dropped.
    // For a real change, the assignments go through the model's references and so update the
    // program's own state.
    if (effects.changed) {
        model_.settings = std::move(trial.settings);
        model_.table = trial.table;
        model_.clock = trial.clock;
        model_.corrections = std::move(trial.corrections);
    }
    return effects;
}

}  // namespace talvorn::timer
