// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/journal_export.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/atomic_file_writer.hpp"
#include "timer/archive/archive_messages.hpp"

namespace talvorn::timer {

int export_journal(const ArchiveRequest& request, const std::vector<KeptRace>& kept,
                   const ArchivePlaces& places, std::string_view program_name, std::ostream& out,
                   std::ostream& err) {
    const KeptRace* found = requested_race(kept, request, program_name, err);
    if (found == nullptr) {
        return kArchiveFailedStatus;
    }
    // Even a journal that cannot be read back as a race is copied whole: the
    // desk, or a person, may still make something of it.
    std::string problem;
    const auto text = read_journal_file(places.files, found->path, problem);
    if (!text) {
        return archive_failure(err, program_name,
                               race_called(request) + "'s journal cannot be read: " + problem +
                                   " (" + found->path.string() + ")");
    }
    const std::filesystem::path target = places.working_directory / request.file;
    if (!request.force && places.files.lstat(target.string()).ok()) {
        return archive_failure(err, program_name,
                               request.file + " already exists; --force replaces it");
    }
    const platform::ExistingFile existing =
        request.force ? platform::ExistingFile::Replace : platform::ExistingFile::Keep;
    if (const auto error = platform::replace_file(places.files, target, *text, existing)) {
        if (error->error_number == EEXIST && !request.force) {
            return archive_failure(err, program_name,
                                   request.file + " already exists; --force replaces it");
        }
        return archive_failure(err, program_name, error->describe());
    }
    const auto lines = std::count(text->begin(), text->end(), '\n');
    out << race_called(request) << "'s journal written to " << request.file << " (" << lines
        << (lines == 1 ? " line" : " lines") << ")\n"
        << std::flush;
    return 0;
}

}  // namespace talvorn::timer
