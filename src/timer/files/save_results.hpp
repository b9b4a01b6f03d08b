// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Floor: files, on model. What the timer saves and prints from: the results
// file, the control record, the report; it may include model and nothing else
// of the timer (journal stands beside it).

#include <filesystem>
#include <optional>
#include <string>

#include "platform/drive_a.hpp"
#include "platform/file_error.hpp"
#include "platform/file_system.hpp"
#include "timer/files/control_record.hpp"
#include "timer/model/finish_table.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::timer {

enum class SaveMode {
    WithConfirmation,  // Save and the save before a restart
    Silent,            // the save on leaving: only a failure is shown
};

// What the error pop-up shows; each line at most 50 characters.
struct SaveMessage {
    std::string line_1;
    std::string line_2;  // empty for a one-line message

    friend bool operator==(const SaveMessage&, const SaveMessage&) = default;
};

enum class SaveResult {
    Saved,              // the results file is where the operator asked
    StoredAsTemporary,  // the copy to drive A: failed; the lines are in TEMPTV.TXT
    Failed,             // no results file was written; any earlier one is untouched
};

struct SaveOutcome {
    SaveResult result = SaveResult::Failed;
    std::optional<SaveMessage> message;        // to show through the error pop-up, if any
    std::optional<platform::FileError> error;  // what failed and why, for diagnostics
    ControlUpdateOutcome control;              // the control record update (never shown)

    bool succeeded() const { return result == SaveResult::Saved; }
};

// Writes the finish table to the results file and names it in the control
// record. `current_directory` is where the typed file name, "TEMPTV.TXT" and
// "TVCTL.DAT" live; `drive_a` is where a diskette save is copied to.
SaveOutcome save_results(const FinishTable& table, const RaceSettings& settings, SaveMode mode,
                         platform::FileSystem& fs, const platform::DriveA& drive_a,
                         const std::filesystem::path& current_directory);

}  // namespace talvorn::timer
