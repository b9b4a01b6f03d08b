// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/program/race_exits.hpp"

#include <optional>

#include "platform/failure_log.hpp"
#include "popups/err001.hpp"
#include "popups/yes001.hpp"

namespace talvorn::timer {

SaveOutcome save_quietly(ProgramServices& services, const ProgramState& state, SaveMode mode) {
    // Drive A: is looked up at each save, so a stick plugged in mid-race counts.
    const platform::DriveA drive_a =
        state.settings.file_location == FileLocation::Diskette && services.find_drive_a
            ? services.find_drive_a()
            : platform::DriveA{};
    SaveOutcome outcome = save_results(state.table, state.settings, mode, services.files, drive_a,
                                       services.working_directory);
    // What failed goes to the failure log beside the journal, for after the race.
    if (services.journal_directory) {
        const auto log = *services.journal_directory / platform::kFailureLogName;
        const std::int64_t now = services.clock.wall_clock_ms();
        if (outcome.error) {
            const bool copy = outcome.result == SaveResult::StoredAsTemporary;
            platform::append_failure(
                log, now,
                platform::failure_record(copy ? "diskette copy" : "save", *outcome.error));
        }
        if (outcome.control.error) {
            platform::append_failure(
                log, now, platform::failure_record("control record", *outcome.control.error));
        }
    }
    return outcome;
}

SaveOutcome save_and_report(ProgramServices& services, const ProgramState& state, SaveMode mode) {
    SaveOutcome outcome = save_quietly(services, state, mode);
    if (outcome.message) {
        popups::show_message(services.screen, outcome.message->line_1, outcome.message->line_2);
    }
    return outcome;
}

namespace {

// A save on the way out of the race whose message may be up for a while: a
// SPACE under it records a finish the file does not hold yet. So after each
// message, when the table changed, the save runs again without a word; only a
// different outcome (a new failure) is shown, and checked the same way.
SaveOutcome save_keeping_late_finishes(ProgramServices& services, const ProgramState& state,
                                       SaveMode mode) {
    SaveOutcome outcome = save_quietly(services, state, mode);
    std::optional<SaveMessage> shown;
    while (outcome.message && outcome.message != shown) {
        const auto slots_before = state.table.slots;
        popups::show_message(services.screen, outcome.message->line_1, outcome.message->line_2);
        shown = outcome.message;
        if (state.table.slots == slots_before) {
            break;
        }
        outcome = save_quietly(services, state, SaveMode::Silent);
    }
    return outcome;
}

}  // namespace

bool race_has_records(const ProgramState& state) {
    return !state.table.slot(1).is_empty();
}

bool run_exit_flow(ProgramServices& services, ProgramState& state) {
    if (!race_has_records(state)) {
        return true;
    }
    // A failed diskette copy still ends the program: the lines are in TEMPTV.TXT.
    return save_keeping_late_finishes(services, state, SaveMode::Silent).result !=
           SaveResult::Failed;
}

bool run_restart_flow(ProgramServices& services, ProgramState& state) {
    if (!popups::ask_yes_no(services.screen, "SAVE CURRENT FILE?")) {
        return true;
    }
    return save_keeping_late_finishes(services, state, SaveMode::WithConfirmation).result !=
           SaveResult::Failed;
}

}  // namespace talvorn::timer
