// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/program/talvorn2.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "popups/err001.hpp"
#include "popups/yes001.hpp"
#include "timer/files/stale_temporaries.hpp"
#include "timer/journal/race_recovery.hpp"
#include "timer/program/race_exits.hpp"
#include "timer/program/state_claim.hpp"
#include "timer/screens/setup_screen.hpp"
#include "timer/screens/timing_screen.hpp"

namespace talvorn::timer {

namespace {

// A second copy that refused to run ends with this status.
constexpr int kAlreadyRunningStatus = 1;

// While the recovery question (and the messages after it) is up, runners
// still cross: each SPACE is journalled as the question's loop takes it (it
// waits on nothing else) and kept here, to be recorded at its own stamp once
// the race is taken up. The first one goes on with the race in a new journal,
// so that it has a journal to go to (after NO that journal is archived).
struct SpacesUnderQuestion {
    screen::ScreenServices& screen;
    RaceJournal& journal;
    const std::vector<std::string>& lines;
    std::vector<std::int64_t> stamps;

    SpacesUnderQuestion(screen::ScreenServices& s, RaceJournal& j,
                        const std::vector<std::string>& race_lines)
        : screen(s), journal(j), lines(race_lines) {
        screen.set_input_filter([this](const screen::InputEvent& event) {
            if (!screen::is_space(event)) {
                return false;
            }
            if (!journal.in_race()) {
                journal.resume_race(lines);
            }
            journal.record_arrival(event.stamp_us);
            journal.write_arrivals();
            stamps.push_back(event.stamp_us);
            return true;
        });
    }
    ~SpacesUnderQuestion() { screen.set_input_filter(nullptr); }
    SpacesUnderQuestion(const SpacesUnderQuestion&) = delete;
    SpacesUnderQuestion& operator=(const SpacesUnderQuestion&) = delete;
};

}  // namespace

Talvorn2::Talvorn2(ProgramServices& services)
    : services_(services),
      screen_(services.screen),
      state_(services.clock),
      journal_store_(services.files, services.journal_directory),
      journal_(journal_store_, services.clock, services.boot_id),
      keeper_(RaceModel{state_.settings, state_.table, state_.race_clock, state_.corrections},
              services.clock, &journal_) {
    state_.journal = &journal_;
    state_.keeper = &keeper_;
}

int Talvorn2::run() {
    try {
        // Inside: a termination while "NO MOUSE FOUND" waits ends as cleanly
        // as anywhere else.
        start_up();
        if (!claim_state_directory()) {
            shut_down();
            return kAlreadyRunningStatus;
        }
        // However the run ends (even by an exception), the directory is free again after it.
        const struct StateLockRelease {
            platform::JournalStore& store;
            ~StateLockRelease() { store.unlock_state(); }
        } release{journal_store_};
        if (services_.crew && services_.journal_directory) {
            // The station publishes its journal files: it needs the state folder.
            crew_ = std::make_unique<CrewLinkOfRun>(*services_.crew, *services_.journal_directory,
                                                    journal_);
            state_.publisher = &crew_->publisher();
            state_.role = services_.crew->station.role;
        }
        bool recovered = offer_recovery();
        while (recovered || set_up_entry() == SetupOutcome::StartRace) {
            if (!recovered) {
                show_journal_warning();  // the set-up screen's OK began the journal
            }
            recovered = false;
            const TimingOutcome outcome = TimingScreen(services_, state_, race_exit_calls()).run();
            if (outcome == TimingOutcome::Exit) {
                leave_race();
                break;
            }
            // Restart ended the race: its journal goes to the archive.
            journal_.end_race();
        }
    } catch (const screen::TerminationRequested&) {
        // The terminal is going away (SIGTERM, SIGHUP): the exit flow's silent
        // save runs first, with no pop-up, since nobody is left to answer it.
        // The journal is archived only when nothing of the race can be lost.
        const bool saved =
            !race_has_records(state_) ||
            save_quietly(services_, state_, SaveMode::Silent).result != SaveResult::Failed;
        if (saved && journal_.in_race()) {
            leave_race();
        }
    }
    // Whatever a killed run left half written beside the results goes now.
    remove_stale_temporaries(services_.files, services_.working_directory,
                             state_.settings.file_save_name);
    shut_down();
    return state_.program_status;
}

void Talvorn2::start_up() {
    screen_.terminal().start();
    screen_.set_window_title("Talvorn");
    apply_key_settings();
    start_mouse();
}

void Talvorn2::apply_key_settings() {
    using screen::kEditingKey;
    using screen::kFunctionKey;
    screen_.set_key_setting(3, kEditingKey, 56, 1);
    screen_.set_key_setting(3, kEditingKey, 57, 1);
    screen_.set_key_setting(1, kEditingKey, 85, 1);
    screen_.set_key_setting(1, kEditingKey, 44, 1);
    screen_.set_key_setting(0, kFunctionKey, 11, 53);
    screen_.set_key_setting(0, kFunctionKey, 55, 44);
    screen_.set_key_setting(1, kFunctionKey, 0, 11);
    screen_.set_key_setting(1, kFunctionKey, 53, 2);
    screen_.set_key_setting(3, kEditingKey, 3, 2);
    screen_.set_key_setting(1, kEditingKey, 5, 8);
    screen_.set_key_setting(3, kEditingKey, 27, 1);
    screen_.set_mouse_support(true);
    screen_.set_key_setting(2, '7', 8, 1);
}

void Talvorn2::start_mouse() {
    std::uint16_t buttons = 0;
    if (screen_.init_mouse(state_.mouse_handle, buttons) == 0) {
        state_.mouse_present = true;
        screen_.set_mouse_mask(state_.mouse_handle, 0x000F);
        return;
    }
    state_.mouse_present = false;
    popups::show_message(screen_, "NO MOUSE FOUND");
}

SetupOutcome Talvorn2::set_up_entry() {
    // A Restart has already set the slots and the clock back (a race change).
    screen_.clear_screen(state_.background_colour);
    return SetupScreen(services_, state_).run();
}

// One state directory, one program: a second copy would be offered the first's
// race and archive its journal. It says so and ends, touching no journal.
bool Talvorn2::claim_state_directory() {
    return claim_state_folder(screen_, journal_store_, services_.clock);
}

bool Talvorn2::offer_recovery() {
    std::string text;
    const platform::JournalStatus status = journal_store_.read_unfinished(text);
    if (status == platform::JournalStatus::TooLarge) {
        set_aside(kJournalTooLarge);
        return false;
    }
    // A journal that cannot be opened at all (no state folder, no right to
    // read it) stays where it is: the next race's journal archives it.
    if (status != platform::JournalStatus::Ok) {
        return false;
    }
    const JournalReading reading = read_journal(text);
    if (!reading.race) {
        set_aside(reading.problem == JournalProblem::NewerFormat ? kJournalNewer
                                                                 : kJournalUnreadable);
        return false;
    }
    const ReplayedRace& race = *reading.race;
    std::vector<std::int64_t> spaces;
    {
        SpacesUnderQuestion under(screen_, journal_, race.lines);
        const std::string_view question = race.left_running ? kTakeUpQuestion : kRecoverQuestion;
        if (!popups::ask_yes_no(screen_, question, recovery_summary(race))) {
            if (journal_.in_race()) {
                journal_.end_race();  // the race with the SPACEs under the question
            } else {
                journal_.archive_unfinished();
            }
            return false;
        }
        take_up(race);
        spaces = std::move(under.stamps);
    }
    for (const std::int64_t stamp : spaces) {
        keeper_.apply(RaceChange{RecordTime{}, stamp, 0});
    }
    screen_.clear_screen(state_.background_colour);
    return true;
}

void Talvorn2::take_up(const ReplayedRace& race) {
    const RecoveryNotes notes = recover(race, state_.settings, state_.table, state_.corrections,
                                        state_.race_clock, services_.clock, services_.boot_id);
    if (!journal_.in_race()) {
        journal_.resume_race(race.lines);
    }
    if (state_.race_clock.running()) {
        // The clock's start in this run's stamps, after the boot line.
        keeper_.apply(
            RaceChange{ClockStart{state_.race_clock.read_base()}, state_.race_clock.start_us(), 0});
    }
    show_journal_warning();
    if (notes.wall_clock_jumped) {
        popups::show_message(screen_, kClockJumpedLine1, kClockJumpedLine2);
    }
}

// An exit while the race clock runs is never the end of the race: the next
// start offers to take it up again. A stopped clock's race is archived.
void Talvorn2::leave_race() {
    if (state_.race_clock.running()) {
        journal_.leave_running();
    } else {
        journal_.end_race();
    }
}

RaceExitCalls Talvorn2::race_exit_calls() {
    return RaceExitCalls{
        .save = [this] { save_and_report(services_, state_, SaveMode::WithConfirmation); },
        .exit = [this] { return run_exit_flow(services_, state_); },
        .restart = [this] { return run_restart_flow(services_, state_); },
    };
}

void Talvorn2::set_aside(std::string_view line1) {
    journal_.archive_unfinished();
    popups::show_message(screen_, line1, kJournalKeptLine2);
}

void Talvorn2::show_journal_warning() {
    if (journal_.take_warning()) {
        popups::show_message(screen_, kJournalWarningLine1, kJournalWarningLine2);
    }
}

void Talvorn2::shut_down() {
    screen_.set_mouse_support(false);
    state_.program_status = screen_.term_mouse(state_.mouse_handle);
    state_.background_colour = 0;
    screen_.clear_screen(state_.background_colour);
    screen_.terminal().present(screen_.cells(), screen::CursorState{});
    screen_.terminal().stop();
}

}  // namespace talvorn::timer
