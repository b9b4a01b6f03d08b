// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/journal_export.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/atomic_file_writer.hpp"

namespace talvorn::timer {

namespace {

int fail(std::ostream& err, std::string_view program_name, const std::string& message) {
    err << program_name << ": " << message << "\n" << std::flush;
    return kArchiveFailedStatus;
}

std::string called(const ArchiveRequest& request) {
    return request.race ? "race " + std::to_string(*request.race)
                        : std::string("the unfinished race");
}

}  // namespace

int export_journal(const ArchiveRequest& request, const std::vector<KeptRace>& kept,
                   const ArchivePlaces& places, std::string_view program_name, std::ostream& out,
                   std::ostream& err) {
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const KeptRace& race) {
        return race.number == request.race;
    });
    if (found == kept.end()) {
        return fail(err, program_name,
                    "no " + called(request) + " is kept; '" + std::string(program_name) +
                        " --races' lists the races kept");
    }
    // Even a journal that cannot be read back as a race is copied whole: the
    // desk, or a person, may still make something of it.
    std::string problem;
    const auto text = read_journal_file(places.files, found->path, problem);
    if (!text) {
        return fail(err, program_name,
                    called(request) + "'s journal cannot be read: " + problem + " (" +
                        found->path.string() + ")");
    }
    const std::filesystem::path target = places.working_directory / request.file;
    if (!request.force && places.files.lstat(target.string()).ok()) {
        return fail(err, program_name, request.file + " already exists; --force replaces it");
    }
    const platform::ExistingFile existing =
        request.force ? platform::ExistingFile::Replace : platform::ExistingFile::Keep;
    if (const auto error = platform::replace_file(places.files, target, *text, existing)) {
        if (error->error_number == EEXIST && !request.force) {
            return fail(err, program_name, request.file + " already exists; --force replaces it");
        }
        return fail(err, program_name, error->describe());
    }
    const auto lines = std::count(text->begin(), text->end(), '\n');
    out << called(request) << "'s journal written to " << request.file << " (" << lines
        << (lines == 1 ? " line" : " lines") << ")\n"
        << std::flush;
    return 0;
}

}  // namespace talvorn::timer
