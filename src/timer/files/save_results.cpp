// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/save_results.hpp"

#include <cerrno>

#include "platform/file_routines.hpp"
#include "platform/line_sequential_file.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::timer {

namespace {

using platform::FileError;

SaveMessage save_failed_message() {
    return {"FILE SAVE FAILED", "CHECK THE FILE NAME AND THE DISK"};
}

// Goes with a save that wrote the working copy but could not copy it; that file is not deleted, so
// the second line tells the operator where the results are.
SaveMessage diskette_failed_message() {
    return {"DISKETTE SAVE FAILED", "FILE STORED AS TEMPTV.TXT"};
}

SaveMessage confirmation_message() {
    return {"FILE SAVED SUCCESSFULLY", ""};
}

// Gives none when the copy succeeded. A missing drive becomes ENODEV and a name that
// diskette_path() refuses becomes EINVAL, so neither reaches copy_file().
std::optional<FileError> copy_to_drive_a(platform::FileSystem& fs,
                                         const std::filesystem::path& source,
                                         const std::string& name, const platform::DriveA& drive_a) {
    if (!drive_a.present()) {
        return FileError{"find drive A: for", name, ENODEV};
    }
    const auto destination = diskette_path(name, drive_a.root);
    if (!destination) {
        return FileError{"copy to a name outside drive A:'s root:", name, EINVAL};
    }
    return platform::copy_file(fs, source, *destination);
}

// Drive A: may be the current directory, and the name may be the working
// copy's own: then the copy is already where it should be, and deleting the
// working copy would delete the results.
bool copy_is_its_own_source(platform::FileSystem& fs, const std::filesystem::path& source,
                            const std::string& name, const platform::DriveA& drive_a) {
    // With no drive this answers false, so that save_results() goes on to copy_to_drive_a(), which
    // reports the missing drive.
    if (!drive_a.present()) {
        return false;
    }
    const auto destination = diskette_path(name, drive_a.root);
    return destination && platform::same_file(fs, source, *destination);
}

}  // namespace

SaveOutcome save_results(const FinishTable& table, const RaceSettings& settings, SaveMode mode,
                         platform::FileSystem& fs, const platform::DriveA& drive_a,
                         const std::filesystem::path& current_directory) {
    SaveOutcome outcome;
    // A diskette save first writes a working copy under the temporary name in the current
    // directory; the typed name is used only for the copy on drive A:.
    const bool to_diskette = settings.file_location == FileLocation::Diskette;
    const std::string output_name =
        to_diskette ? std::string(kTemporaryResultsName) : typed_file_name(settings.file_save_name);
    const std::filesystem::path output_path = current_directory / output_name;

    // An empty name has to be caught here, because joining it to the directory gives a path to the
    // directory itself.
    if (output_name.empty()) {
        outcome.error = FileError{"create a results file without a name in",
                                  current_directory.string(), EINVAL};
    } else {
        outcome.error = platform::write_line_sequential_file(fs, output_path, results_lines(table));
    }
    if (outcome.error) {
        // Nothing new was written, so the control record must not name it.
        outcome.result = SaveResult::Failed;
        outcome.message = save_failed_message();
        return outcome;
    }

    outcome.result = SaveResult::Saved;
    std::string recorded_name = settings.file_save_name;
    if (to_diskette) {
        recorded_name = diskette_name(settings.file_save_name);
        if (copy_is_its_own_source(fs, output_path, recorded_name, drive_a)) {
            // Nothing to copy and nothing to delete.
        } else if (auto copy_error = copy_to_drive_a(fs, output_path, recorded_name, drive_a)) {
            outcome.result = SaveResult::StoredAsTemporary;
            outcome.message = diskette_failed_message();
            outcome.error = copy_error;
        } else {
            // Reached only once the copy has succeeded; until then the working copy is the only
            // file this save has written.
            platform::delete_file(fs, output_path);
        }
    }
    // The mode matters only for success: the failure messages above are set for a silent save too.
    if (outcome.result == SaveResult::Saved && mode == SaveMode::WithConfirmation) {
        outcome.message = confirmation_message();
    }

    // The control record is updated after a failed diskette copy as well; only a failed write
    // returns before this point.
    const FinishSlot& first = table.slot(1);
    outcome.control = update_control_record(fs, current_directory / kControlFileName, recorded_name,
                                            first.has_bib(), first.has_time());
    return outcome;
}

}  // namespace talvorn::timer
