// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/kept_races.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/journal_names.hpp"
#include "platform/journal_store.hpp"

namespace talvorn::timer {

namespace {

namespace fs = std::filesystem;

// "race-000012-20261218-140211.journal": 12 and "2026-12-18"; none for any
// other name (set-aside files, a journal being written).
std::optional<KeptRace> archive_entry(const fs::path& folder, std::string_view name) {
    const std::optional<platform::ArchiveName> archived = platform::parse_archive_name(name);
    if (!archived) {
        return std::nullopt;
    }
    const std::string_view stamp = archived->stamp;
    KeptRace kept;
    kept.number = archived->sequence;
    kept.path = folder / name;
    // Relies on the stamp starting with year, month and day as eight characters: "20261218" is cut
    // into "2026", "12" and "18".
    kept.archived_date = std::string(stamp.substr(0, 4)) + "-" + std::string(stamp.substr(4, 2)) +
                         "-" + std::string(stamp.substr(6, 2));
    return kept;
}

std::string problem_text(JournalProblem problem) {
    switch (problem) {
        case JournalProblem::NotAJournal:
            return "not a race journal";
        case JournalProblem::NewerFormat:
            return "a journal of a newer talvorn";
        case JournalProblem::NoRace:
            return "no race in the journal";
        case JournalProblem::SettingsRefused:
            return "race settings the set-up screen refuses";
        case JournalProblem::None:
            break;
    }
    // Reached for None, when the reading gave no race and named no reason, so that the caller
    // still has a text to show.
    return "the journal cannot be read";
}

// Fills in either the race or the problem. When the file itself cannot be read, read_journal_file
// has already put the reason in `kept.problem`.
void read_back(platform::FileSystem& files, KeptRace& kept) {
    const std::optional<std::string> text = read_journal_file(files, kept.path, kept.problem);
    if (!text) {
        return;
    }
    JournalReading reading = read_journal(*text);
    if (reading.race) {
        kept.race = std::move(reading.race);
    } else {
        kept.problem = problem_text(reading.problem);
    }
}

}  // namespace

std::optional<std::string> read_journal_file(platform::FileSystem& files, const fs::path& path,
                                             std::string& problem) {
    // Opened for reading alone, never in a way that could block on a FIFO, and
    // never through a symbolic link someone planted in the archive.
    const auto opened = files.open_read(path.string(), platform::Links::Refuse);
    if (!opened.ok()) {
        problem = opened.error == ELOOP
                      ? std::string("a symbolic link, not a journal")
                      : std::string("cannot open it: ") + std::strerror(opened.error);
        return std::nullopt;
    }
    const platform::FileHandle handle = opened.value;
    const auto info = files.info(handle);
    if (!info.ok() || info.value.type != platform::FileType::Regular) {
        files.close(handle);
        problem = info.ok() ? "not a regular file"
                            : std::string("cannot read it: ") + std::strerror(info.error);
        return std::nullopt;
    }
    if (info.value.size > platform::kJournalReadLimit) {
        files.close(handle);
        problem = "too large to be a journal";
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.value.size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const auto got = files.read(handle, text.data() + done, text.size() - done);
        if (!got.ok()) {
            files.close(handle);
            problem = std::string("cannot read it: ") + std::strerror(got.error);
            return std::nullopt;
        }
        if (got.value == 0) {
            break;
        }
        done += got.value;
    }
    files.close(handle);
    text.resize(done);
    if (const auto zero = text.find('\0'); zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

std::vector<KeptRace> kept_races(platform::FileSystem& files, const fs::path& state_directory) {
    std::vector<KeptRace> out;
    const fs::path folder = state_directory / platform::kArchiveFolderName;
    const auto names = files.list_directory(folder.string());
    for (const std::string& name : names.value) {
        if (auto kept = archive_entry(folder, name)) {
            out.push_back(std::move(*kept));
        }
    }
    // Sorts by the counter, with the path settling equal numbers so the order does not hang on the
    // directory listing. The unfinished race is added only afterwards: it has no number, and an
    // empty optional compares less than any number, so sorting would put it first.
    std::sort(out.begin(), out.end(), [](const KeptRace& a, const KeptRace& b) {
        return a.number != b.number ? a.number < b.number : a.path < b.path;
    });
    const fs::path current = state_directory / platform::kCurrentJournalName;
    // lstat looks at the name itself without following a link, so a current journal that cannot be
    // opened is still listed, with its problem.
    if (files.lstat(current.string()).ok()) {
        KeptRace kept;
        kept.path = current;
        out.push_back(std::move(kept));
    }
    // A journal that fails to read keeps its place in the list and carries the reason, so one bad
    // file does not hide the other races.
    for (KeptRace& kept : out) {
        read_back(files, kept);
    }
    return out;
}

}  // namespace talvorn::timer
