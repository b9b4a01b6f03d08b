// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/timing_screen.hpp"

#include <algorithm>
#include <utility>

#include "timer/files/results_file.hpp"
#include "timer/files/results_report.hpp"
#include "timer/model/finish_records.hpp"
#include "timer/model/timing_changes.hpp"
#include "timer/screens/clock_view.hpp"
#include "timer/screens/crew_mark.hpp"
#include "timer/screens/finish_table_view.hpp"
#include "timer/screens/journal_line.hpp"
#include "timer/screens/mouse_poll.hpp"
#include "timer/screens/timing_screen_layout.hpp"
#include "timer/session/arrival_listener.hpp"

namespace talvorn::timer {

namespace {

constexpr std::uint8_t kControlZ = 26;
// How late a crew station's mark may show a change of its link.
constexpr std::int64_t kCrewMarkRefreshUs = 500'000;

bool is_undo_key(const screen::KeyRecord& key) {
    return key.key_class == screen::kDataKey &&
           (key.code == kControlZ || key.code == 'u' || key.code == 'U');
}

}  // namespace

TimingScreen::TimingScreen(ProgramServices& services, ProgramState& state, RaceExitCalls exits)
    : services_(services), state_(state), screen_(services.screen), exits_(std::move(exits)) {}

TimingOutcome TimingScreen::run() {
    enter();
    // While this screen is below a pop-up or dialog, SPACE still records
    // finishes: every entry there takes its events through this filter.
    screen_.set_input_filter([this](const screen::InputEvent& event) {
        if (!screen::is_space(event)) {
            return false;
        }
        handle_space_under_modal(event.stamp_us);
        return true;
    });
    // A SPACE is handed to the journal's arrival writer the moment it
    // arrives, on whichever thread reads the terminal: a loop blocked in a
    // print or a save cannot lose it, and the reader never waits on a disk.
    screen_.set_arrival_listener(space_arrival_listener(*state_.journal));
    struct HandlerReset {
        screen::ScreenServices& screen;
        ~HandlerReset() {
            screen.set_arrival_listener(nullptr);
            screen.set_input_filter(nullptr);
        }
    } reset{screen_};
    for (;;) {
        const auto outcome = pass();
        redraw_after_modal();
        if (outcome) {
            if (*outcome == TimingOutcome::Restart) {
                state_.keeper->apply(RaceChange{Restart{}, 0, 0});
            }
            return *outcome;
        }
    }
}

void TimingScreen::enter() {
    screen_.clear_screen(state_.background_colour);
    screen_.display(timing_screen_items());
    draw_clock_fields();
    // The page shown is how the operator looks at the grid, not a change of
    // the race: it is set here and by PgUp and PgDn, and never journalled.
    show_page(show_grid_page(state_.table, 1));
    draw_times_column(state_.table, screen_.cells());
    draw_bibs_column(state_.table, screen_.cells());
    journal_line_.clear();  // the cleared screen shows none
    draw_journal_line_if_changed();
    drawn_mark_.clear();
    refresh_crew_mark();
    if (state_.publisher != nullptr && state_.role == crew::StationRole::Bibs) {
        draw_typed_bib(typed_bib_, screen_.cells());
    }
}

void TimingScreen::draw_journal_line_if_changed() {
    const std::string_view text =
        journal_line_text({state_.journal->not_written(), state_.journal->folder_made_again()});
    if (text == journal_line_) {
        return;
    }
    journal_line_ = std::string(text);
    const auto blank = static_cast<screen::Attribute>((state_.background_colour & 0x0F) << 4);
    draw_journal_line(journal_line_, blank, screen_.cells());
}

void TimingScreen::refresh_crew_mark() {
    if (state_.publisher == nullptr) {
        return;
    }
    const crew::CrewStatus status = state_.publisher->status();
    const std::string text = crew_mark_text(status);
    if (text != drawn_mark_) {
        draw_crew_mark(status, screen_.cells());
        drawn_mark_ = text;
    }
}

bool TimingScreen::type_bib(const screen::KeyRecord& key, std::int64_t stamp_us) {
    if (state_.publisher == nullptr || state_.role != crew::StationRole::Bibs) {
        return false;
    }
    switch (type_bib_key(typed_bib_, key)) {
        case TypedBibKey::Other:
            return false;
        case TypedBibKey::Taken:
            break;
        case TypedBibKey::Enter: {
            const auto value = typed_bib_change(state_.table, std::stoi(typed_bib_.digits));
            typed_bib_.digits.clear();
            if (value) {
                change(value, stamp_us);
            } else {
                screen_.bell();  // no cell holds that bib now
            }
            break;
        }
    }
    draw_typed_bib(typed_bib_, screen_.cells());
    return true;
}

void TimingScreen::show_page(const TableEffects& effects) {
    timer::apply(effects, state_.table, screen_.cells());
}

void TimingScreen::draw(const ChangeEffects& effects) {
    timer::apply(effects.table, state_.table, screen_.cells());
    if (effects.clock) {
        draw_clock_fields();
    }
    if (effects.table.bell) {
        screen_.bell();
    }
    note_journal();
}

void TimingScreen::draw_clock_fields() {
    draw_clock(state_.race_clock.read(), screen_.cells());
}

void TimingScreen::change(std::optional<ChangeValue> value, std::int64_t stamp_us) {
    if (!value) {
        return;
    }
    const bool space = std::holds_alternative<RecordTime>(*value);
    draw(state_.keeper->apply(RaceChange{std::move(*value), stamp_us, 0}));
    if (space && state_.journal != nullptr) {
        // A durable instant before the arrival belongs to an earlier SPACE:
        // this one's sync failed.
        const std::int64_t durable = state_.journal->arrival_durable_us();
        screen_.trace_space(stamp_us, durable >= stamp_us ? durable : 0);
    }
}

std::optional<TimingOutcome> TimingScreen::pass() {
    advance_clock();
    refresh_crew_mark();
    poll_mouse(screen_, state_.mouse_handle, state_.click);
    if (state_.click.state != ClickState::None) {
        if (const auto target = timing_target_at(timing_screen_table(), state_.click)) {
            return dispatch(*target);
        }
        return std::nullopt;
    }
    if (!screen_.keyboard_status()) {
        std::optional<std::int64_t> wake = next_clock_change();
        if (state_.publisher != nullptr) {
            const std::int64_t mark = services_.clock.monotonic_us() + kCrewMarkRefreshUs;
            wake = wake ? std::min(*wake, mark) : mark;
        }
        screen_.wait_for_input(wake);
        return std::nullopt;
    }
    const screen::KeyRecord key = screen_.read_key();
    const std::int64_t stamp = screen_.last_key_stamp_us();
    if (type_bib(key, stamp)) {
        return std::nullopt;
    }
    if (key == screen::KeyRecord{screen::kDataKey, ' '}) {
        change(RecordTime{}, stamp);
    } else if (key == screen::KeyRecord{screen::kFunctionKey, screen::kEscapeKey}) {
        // A SPACE pressed together with the Escape records its finish first.
        while (const auto waiting = screen_.take_waiting_space()) {
            change(RecordTime{}, *waiting);
        }
        return dispatch(TimingTarget::Exit);
    } else if (is_undo_key(key)) {
        change(Undo{}, stamp);
    } else if (!state_.mouse_present && key == screen::KeyRecord{screen::kNormalEnd, 0} &&
               !state_.race_clock.running()) {
        // Without a mouse, Enter stands for START.
        change(ClockStart{}, stamp);
    }
    return std::nullopt;
}

std::optional<TimingOutcome> TimingScreen::dispatch(TimingTarget target) {
    const ClickRecord& click = state_.click;
    const ClickButton button =
        click.state == ClickState::Left ? ClickButton::Left : ClickButton::Other;
    const FinishTable& table = state_.table;
    const std::int64_t stamp = click.stamp_us;
    switch (target) {
        case TimingTarget::StartClock:
            change(ClockStart{}, stamp);
            break;
        case TimingTarget::StopClock:
            change(ClockStop{}, stamp);
            break;
        case TimingTarget::ClockMinutes:
        case TimingTarget::ClockSeconds:
            change(ClockDigit{click.column, button, std::nullopt}, stamp);
            break;
        case TimingTarget::GridCell:
            change(grid_click_change(table, click.line, click.column), stamp);
            break;
        case TimingTarget::UnknownRunners:
            change(unknown_click_change(table, unknown_count_on(click.line)), stamp);
            break;
        case TimingTarget::PageUp:
            show_page(page_up(state_.table));
            break;
        case TimingTarget::PageDown:
            show_page(page_down(state_.table));
            break;
        case TimingTarget::TimesColumn:
            change(delete_time_click_change(table, click.line), stamp);
            break;
        case TimingTarget::BibsColumn:
            if (button == ClickButton::Left) {
                change(pick_click_change(table, click.line), stamp);
            } else {
                change(delete_bib_click_change(table, click.line), stamp);
            }
            break;
        case TimingTarget::Save:
            exits_.save();
            break;
        case TimingTarget::Print:
            if (services_.make_print_module) {
                const auto module = services_.make_print_module();
                module->set_results_file_name(typed_file_name(state_.settings.file_save_name));
                print_results_report(table, state_.settings.race_name, services_.clock.today(),
                                     *module);
            }
            break;
        case TimingTarget::Exit:
            if (exits_.exit()) {
                return TimingOutcome::Exit;
            }
            break;
        case TimingTarget::Restart:
            if (exits_.restart()) {
                return TimingOutcome::Restart;
            }
            break;
    }
    return std::nullopt;
}

void TimingScreen::note_journal() {
    // A journal that cannot be written does not stop the race: every later
    // change tries again, and the journal line tells the operator meanwhile.
    state_.journal->take_warning();
}

void TimingScreen::handle_space_under_modal(std::int64_t stamp_us) {
    const ChangeEffects effects = state_.keeper->apply(RaceChange{RecordTime{}, stamp_us, 0});
    // A pop-up covers part of the panel: draw the column once it has gone.
    times_column_stale_ = times_column_stale_ || effects.table.times_column;
    if (effects.table.bell) {
        screen_.bell();
    }
    note_journal();
}

void TimingScreen::redraw_after_modal() {
    if (times_column_stale_) {
        times_column_stale_ = false;
        draw_times_column(state_.table, screen_.cells());
    }
    draw_journal_line_if_changed();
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
