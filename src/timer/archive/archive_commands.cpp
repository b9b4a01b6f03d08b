// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/archive_commands.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/journal_store.hpp"
#include "platform/line_sequential_file.hpp"
#include "timer/archive/archive_messages.hpp"
#include "timer/archive/check_command.hpp"
#include "timer/archive/journal_export.hpp"
#include "timer/archive/kept_races.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::timer {

namespace {

namespace fs = std::filesystem;

// Lists, exports or checks the races kept in the state directory. run_archive_command reads them
// once through kept_races, then passes that vector to the function for the request's kind. Export
// and check pick one race by its number and stop with a message if its journal cannot be read,
// while a listing gives such a race a line of its own and carries on. Errors found here go through
// fail, whose result is the status returned to the caller.
constexpr std::string_view kCurrent = "current";
constexpr std::size_t kNameWidth = 15;

// A 15-character name field as the terminal shows it, code page 437 to UTF-8.
std::string shown_name(std::string name) {
    // Pads or cuts to 15: "XC Race" gains eight spaces. This has to come before the conversion,
    // because one code page 437 character can become several UTF-8 bytes and the columns would no
    // longer line up.
    name.resize(kNameWidth, ' ');
    return platform::cp437_to_utf8(name);
}

std::string shown_number(const KeptRace& kept) {
    return kept.number ? std::to_string(*kept.number) : std::string(kCurrent);
}

// Counted from the slots, as the results file is written: a Restart sets the
// next slots back to 1 but leaves the old race's records where they are.
int count_of(const FinishTable& table, bool (FinishSlot::*holds)() const) {
    return static_cast<int>(std::count_if(table.slots.begin(), table.slots.end(),
                                          [&](const FinishSlot& slot) { return (slot.*holds)(); }));
}

// The spacing matches listing_line: a number 7 wide, a date of 10, a start time of 5, two names of
// 15, then counts 5 and 4 wide, with two spaces between columns. Change both together.
std::string listing_heading() {
    return "   RACE  DATE        START  RACE NAME        FILE SAVE NAME   TIMES  BIBS\n";
}

// "      3  2026-12-18  14:02  XC Race          TALVORN.TXT         12    10"
std::string listing_line(const KeptRace& kept) {
    char lead[64];
    std::snprintf(lead, sizeof lead, "%7s  ", shown_number(kept).c_str());
    std::string line = lead;
    if (kept.race) {
        const ReplayedRace& race = *kept.race;
        char counts[32];
        std::snprintf(counts, sizeof counts, "  %5d  %4d",
                      count_of(race.table, &FinishSlot::has_time),
                      count_of(race.table, &FinishSlot::has_bib));
        line += race.start_date + "  " + race.start_time + "  " +
                shown_name(race.settings.race_name) + "  " +
                shown_name(race.settings.file_save_name) + counts;
    } else {
        // Ten dashes are as wide as a date, so the text after them stays in its column.
        const std::string date = kept.archived_date.empty() ? "----------" : kept.archived_date;
        line += date + "  cannot be read: " + kept.problem;
    }
    // Outside the branches above, so an unfinished race is marked whether or not its journal could
    // be read.
    if (kept.unfinished()) {
        line += "  unfinished";
    }
    return line + "\n";
}

// Where an export goes when no FILE is given: the race's own file save name,
// here, and only when it is a plain name (no folder in it).
std::optional<std::string> plain_file_name(const RaceSettings& settings) {
    const std::string name = typed_file_name(settings.file_save_name);
    // "." and ".." hold no slash, so they need their own test; both name folders, not files.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

int list_races(const std::vector<KeptRace>& kept, const fs::path& state_directory,
               std::ostream& out) {
    if (kept.empty()) {
        out << "No races are kept in " << state_directory.string() << ".\n";
    } else {
        out << listing_heading();
        for (const KeptRace& race : kept) {
            out << listing_line(race);
        }
    }
    out << std::flush;
    // Tested after the flush, so that output which could not be delivered, to a full disk say,
    // gives the failure status instead of 0.
    return out ? 0 : kArchiveFailedStatus;
}

int export_race(const ArchiveRequest& request, const std::vector<KeptRace>& kept,
                const ArchivePlaces& places, std::string_view program_name, std::ostream& out,
                std::ostream& err) {
    const KeptRace* found = requested_race(kept, request, program_name, err);
    if (found == nullptr) {
        return kArchiveFailedStatus;
    }
    if (!found->race) {
        return archive_failure(err, program_name,
                               race_called(request) + " cannot be read: " + found->problem + " (" +
                                   found->path.string() + ")");
    }
    const ReplayedRace& race = *found->race;
    std::string shown = request.file;
    if (shown.empty()) {
        const auto name = plain_file_name(race.settings);
        if (!name) {
            return archive_failure(err, program_name,
                                   race_called(request) + "'s file save name '" +
                                       typed_file_name(race.settings.file_save_name) +
                                       "' is no file name here: give the FILE to write");
        }
        shown = *name;
    }
    const fs::path target = places.working_directory / fs::path(shown);
    // Anything under the name (a dangling symlink too) is a file in the way.
    if (!request.force && places.files.lstat(target.string()).ok()) {
        return archive_failure(err, program_name, shown + " already exists; --force replaces it");
    }
    std::vector<std::string> lines = results_lines(race.table);
    std::string repairs;
    if (request.repair) {
        auto repaired = repaired_results(race);
        if (!repaired) {
            return archive_failure(
                err, program_name,
                race_called(request) +
                    " cannot be repaired: its journal's entries do not add up to its "
                    "finish table");
        }
        lines = std::move(repaired->lines);
        repairs = ", " + std::to_string(repaired->edits) +
                  (repaired->edits == 1 ? " repair" : " repairs");
    }
    // The look above gives the plain answer early; the write itself never
    // replaces a file without --force, not even one made since.
    const platform::ExistingFile existing =
        request.force ? platform::ExistingFile::Replace : platform::ExistingFile::Keep;
    if (const auto error =
            platform::write_line_sequential_file(places.files, target, lines, existing)) {
        if (error->error_number == EEXIST && !request.force) {
            return archive_failure(err, program_name,
                                   shown + " already exists; --force replaces it");
        }
        return archive_failure(err, program_name, error->describe());
    }
    out << race_called(request) << " written to " << shown << " (" << lines.size()
        << (lines.size() == 1 ? " line" : " lines") << repairs << ")\n"
        << std::flush;
    return 0;
}

// No N: the unfinished race, else the latest archived.
int check_kept_race(const ArchiveRequest& request, const std::vector<KeptRace>& kept,
                    std::string_view program_name, std::ostream& out, std::ostream& err) {
    auto found = std::find_if(kept.begin(), kept.end(),
                              [&](const KeptRace& race) { return race.number == request.race; });
    if (request.latest && found == kept.end() && !kept.empty()) {
        found = kept.end() - 1;
    }
    if (found == kept.end()) {
        return archive_failure(err, program_name,
                               "no " +
                                   std::string(request.race     ? race_called(request)
                                               : request.latest ? "race"
                                                                : "unfinished race") +
                                   " is kept; '" + std::string(program_name) +
                                   " --races' lists the races kept");
    }
    const std::string called = found->number ? "race " + std::to_string(*found->number)
                                             : std::string("the unfinished race");
    if (!found->race) {
        return archive_failure(
            err, program_name,
            called + " cannot be read: " + found->problem + " (" + found->path.string() + ")");
    }
    return check_race(*found->race, called, program_name, out, err);
}

}  // namespace

int run_archive_command(const ArchiveRequest& request, const ArchivePlaces& places,
                        std::string_view program_name, std::ostream& out, std::ostream& err) {
    if (!places.state_directory) {
        return archive_failure(
            err, program_name,
            "no state directory: neither XDG_STATE_HOME nor HOME is an absolute path");
    }
    const std::vector<KeptRace> kept = kept_races(places.files, *places.state_directory);
    if (request.kind == ArchiveRequest::Kind::ListRaces) {
        return list_races(kept, *places.state_directory, out);
    }
    if (request.kind == ArchiveRequest::Kind::CheckRace) {
        return check_kept_race(request, kept, program_name, out, err);
    }
    if (request.kind == ArchiveRequest::Kind::ExportJournal) {
        return export_journal(request, kept, places, program_name, out, err);
    }
    return export_race(request, kept, places, program_name, out, err);
}

int run_archive_command(const ArchiveRequest& request, std::string_view program_name,
                        std::ostream& out, std::ostream& err) {
    platform::PosixFileSystem files;
    std::error_code cwd_error;
    const fs::path here = fs::current_path(cwd_error);
    if (cwd_error) {
        return archive_failure(err, program_name,
                               "cannot find the current directory: " + cwd_error.message());
    }
    const ArchivePlaces places{
        .files = files,
        .state_directory = platform::journal_directory(
            platform::read_state_environment(),
            request.practice ? platform::StateFolder::Practice : platform::StateFolder::Races),
        .working_directory = here,
    };
    return run_archive_command(request, places, program_name, out, err);
}

}  // namespace talvorn::timer
