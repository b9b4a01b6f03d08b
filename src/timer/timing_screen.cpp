/*
 * Runs the timing screen as a loop of passes: each moves the clock on, polls the mouse, then
 * handles a click or else a key. Clicks are looked up in kTimingRegions, and dispatch() carries
 * out the action found; Escape and the mouseless Enter go through dispatch() too. Table changes
 * come back as TableEffects for apply() to draw, and are noted in the journal. An outcome from
 * dispatch() ends run(), while nullopt asks for another pass. Drawing and warnings that must wait
 * for a pop-up to close are kept as flags for redraw_after_modal().
 */
#include "timer/timing_screen.hpp"
#include <cstdio>

#include "popups/err001.hpp"
#include "timer/clock_view.hpp"
#include "timer/finish_records.hpp"
#include "timer/finish_table_view.hpp"
#include "timer/race_exits.hpp"
#include "timer/results_report.hpp"
#include "timer/timing_screen_layout.hpp"

namespace talvorn::timer {

TimingScreen::TimingScreen(ProgramServices& services, ProgramState& state)
    : services_(services), state_(state), screen_(services.screen) {}

TimingOutcome TimingScreen::run() {
    enter();
    // While this screen is below a pop-up or dialog, SPACE still records finishes.
    screen_.set_modal_space_handler(
        [this](std::int64_t stamp_us) { handle_space_under_modal(stamp_us); });
    // The handler captures this, so it must not outlive run(). A destructor clears it on each way
    // out, exceptions included.
    struct HandlerReset {
        screen::ScreenServices& screen;
        ~HandlerReset() { screen.set_modal_space_handler(nullptr); }
    } reset{screen_};
    for (;;) {
        const auto outcome = pass();
        // This comes before the outcome is tested, so a warning raised by the last action is still
        // shown when the screen is about to close.
        redraw_after_modal();
        if (outcome) {
            return *outcome;
        }
    }
}

void TimingScreen::enter() {
    screen_.clear_screen(state_.background_colour);
    screen_.display(timing_screen_items());
    // The static items hold "00" and "00.0" in the clock fields, so the real reading has to be
    // drawn after them.
    draw_clock_fields();
    // Read before the grid goes back to page 1, so that a page record is written only when the
    // page really changes.
    const int page_before = state_.table.grid_page;
    apply(show_grid_page(state_.table, 1));
    if (page_before != 1) {
        note_journal(state_.journal->record_page(1));
    }
    draw_times_column(state_.table, screen_.cells());
    draw_bibs_column(state_.table, screen_.cells());
}

void TimingScreen::apply(const TableEffects& effects) {
    // The qualifier is needed: within the class, plain apply finds this member and hides the free
    // function.
    timer::apply(effects, state_.table, screen_.cells());
    if (effects.bell) {
        screen_.bell();
    }
}

void TimingScreen::draw_clock_fields() {
    draw_clock(state_.race_clock.read(), screen_.cells());
}

// A click goes before the keyboard. Even one that hits no region ends the pass, and a waiting key
// is left for the next.
std::optional<TimingOutcome> TimingScreen::pass() {
    advance_clock();
    poll_mouse(screen_, state_.mouse_handle, state_.click);
    if (state_.click.state != ClickState::None) {
        if (const auto action = find_action(kTimingRegions, state_.click)) {
            return dispatch(*action);
        }
        return std::nullopt;
    }
    if (!screen_.keyboard_status()) {
        // With no input the loop sleeps, and is given the next clock change so that the digits can
        // move on without a key or click.
        screen_.wait_for_input(next_clock_change());
        return std::nullopt;
    }
    const screen::KeyRecord key = screen_.read_key();
    if (key == screen::KeyRecord{screen::kDataKey, ' '}) {
        handle_space(screen_.last_key_stamp_us());
    } else if (key == screen::KeyRecord{screen::kFunctionKey, screen::kEscapeKey}) {
        // A SPACE pressed together with the Escape records its finish first.
        while (const auto stamp = screen_.take_waiting_space()) {
            handle_space(*stamp);
        }
        return dispatch(kExit);
    } else if (!state_.mouse_present && key == screen::KeyRecord{screen::kNormalEnd, 0} &&
               !state_.race_clock.running()) {
        // Without a mouse, Enter stands for START.
        return dispatch(kStartClock);
    }
    return std::nullopt;
}

std::optional<TimingOutcome> TimingScreen::dispatch(int action) {
    const ClickRecord& click = state_.click;
    // An action started by a key arrives with click state None and so gets Other. That has no
    // effect, because kExit and kStartClock do not use the click.
    const ClickButton button =
        click.state == ClickState::Left ? ClickButton::Left : ClickButton::Other;
    FinishTable& table = state_.table;
    RaceClock& race_clock = state_.race_clock;
    RaceJournal& journal = *state_.journal;
    // Each change is written to the journal before the loop goes on.
    switch (action) {
        case kStartClock:
            race_clock.start();
            draw_clock_fields();
            note_journal(journal.record_clock_start(race_clock));
            break;
        case kStopClock:
            race_clock.stop();
            draw_clock_fields();
            note_journal(journal.record_clock_stop(race_clock));
            break;
        case kAdjustMinutes:
        case kAdjustSeconds:
            // The column tells which digit was hit, so both fields share this code. When the clock
            // reports no change, nothing is drawn or journalled.
            if (race_clock.adjust_digit(click.column, button)) {
                draw_clock_fields();
                note_journal(journal.record_clock_digit(click.column, button, race_clock));
            }
            break;
        case kGridCell:
            apply(assign_bib(table, click.line, click.column));
            note_journal(journal.record_bib(click.line, click.column, table));
            break;
        case kUnknownRunners:
            apply(add_unknown_runners(table, click.line - 18));
            note_journal(journal.record_unknown_runners(click.line - 18));
            break;
        case kPageUp:
            apply(page_up(table));
            // Records the page reached, not the step taken, so it has to follow page_up().
            note_journal(journal.record_page(table.grid_page));
            break;
        case kPageDown:
            apply(page_down(table));
            note_journal(journal.record_page(table.grid_page));
            break;
        case kDeleteTime:
            apply(delete_time(table, click.line));
            note_journal(journal.record_delete_time(click.line));
            break;
        case kDeleteBib:
            apply(delete_bib(table, click.line));
            note_journal(journal.record_delete_bib(click.line));
            break;
        case kPickBib:
            apply(pick_bib_for_change(table, click.line));
            note_journal(journal.record_pick(click.line));
            break;
        case kSave:
            save_and_report(services_, state_, SaveMode::WithConfirmation);
            break;
        case kPrint:
            if (services_.make_print_module) {
                const auto module = services_.make_print_module();
                print_results_report(table, state_.settings.race_name, services_.clock.today(),
                                     *module);
            }
            break;
        case kExit:
            if (run_exit_flow(services_, state_)) {
                return TimingOutcome::Exit;
            }
            break;
        case kRestart:
            if (run_restart_flow(services_, state_)) {
                return TimingOutcome::Restart;
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

// The argument is there so that a record call can be written in place; it is evaluated first, so
// take_warning() already knows its result. Only a flag is set here, because this can run while a
// pop-up is open.
void TimingScreen::note_journal(bool /*written*/) {
    // A journal that cannot be written does not stop the race: the operator is
    // told once, and every later change tries again.
    journal_warning_due_ = journal_warning_due_ || state_.journal->take_warning();
}

void TimingScreen::record_time(ClockReading reading, bool under_pop_up) {
    // The finish enters the table at once in both modes; only the drawing can be put off.
    const TableEffects effects = record_finish_time(state_.table, reading);
    if (effects.times_column) {
        note_journal(state_.journal->record_time(reading));
    }
    if (under_pop_up) {
        // A pop-up covers part of the panel: draw the column once it has gone.
        times_column_stale_ = times_column_stale_ || effects.times_column;
        if (effects.bell) {
            screen_.bell();
        }
        return;
    }
    apply(effects);
}

void TimingScreen::handle_space(std::int64_t stamp_us) {
    // With the clock at 00:00.0 the space bar records nothing.
    if (state_.race_clock.read().is_zero()) {
        return;
    }
    // Uses the stamp of the key, not the present time, so a slow pass does not make the finish
    // later.
    record_time(state_.race_clock.reading_at(stamp_us), false);
}

void TimingScreen::handle_space_under_modal(std::int64_t stamp_us) {
    record_time(state_.race_clock.reading_at(stamp_us), true);
}

// Each flag is cleared before its work is done. The warning is itself a pop-up, and a SPACE
// pressed under it can set the flags again, so the function calls itself until neither is set.
// Clearing the warning flag after the message instead would make that recursion endless.
void TimingScreen::redraw_after_modal() {
    if (times_column_stale_) {
        times_column_stale_ = false;
        draw_times_column(state_.table, screen_.cells());
    }
    if (journal_warning_due_) {
        journal_warning_due_ = false;
        popups::show_message(screen_, kJournalWarningLine1, kJournalWarningLine2);
        redraw_after_modal();
    }
}

std::optional<std::int64_t> TimingScreen::next_clock_change() const {
    return state_.race_clock.next_change_us();
}

void TimingScreen::advance_clock() {
    if (state_.race_clock.running() && state_.race_clock.advance()) {
        draw_clock_fields();
    }
}

}  // namespace talvorn::timer
