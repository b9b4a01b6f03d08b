// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvorn::timer {

// `--races`: list the kept races. `--export N [FILE]`: write race N's results
// file. `--check [N]`: where its times and bibs part ways. `--export-journal N
// FILE`: copy race N's journal as it is (a crew station's, for a USB stick).
struct ArchiveRequest {
    enum class Kind { ListRaces, ExportRace, CheckRace, ExportJournal };
    Kind kind = Kind::ListRaces;
    std::optional<long long> race;  // the race's number; none: the unfinished race ("current")
    std::string file;               // where to write it; empty: its file save name, here
    bool force = false;             // replace a file that is there
    bool repair = false;            // export with the check's proposed edits applied
    bool latest = false;            // --check without N: the unfinished race, else the latest
    bool practice = false;          // the practice races' folder, not the real races'
};

// What the command line gave: a request, or the complaint of a usage error.
struct ArchiveParse {
    std::optional<ArchiveRequest> request;
    std::string complaint;
};

// The archive's options as the command line parser found them.
enum class ArchiveOption { Races, Export, Force, Check, Repair, ExportJournal };

struct ArchiveOptions {
    bool races = false;
    std::optional<std::string> export_number;   // --export's value, as given
    std::optional<std::string> journal_number;  // --export-journal's value, as given
    bool force = false;
    bool check = false;
    bool repair = false;
    std::vector<std::string> operands;  // what followed the options

    bool any() const {
        return races || export_number || journal_number || force || check || repair;
    }
};

// Notes one option (`value` is --export's); the complaint when it was given before.
std::optional<std::string> take_archive_option(ArchiveOptions& options, ArchiveOption option,
                                               const char* value);

// "--races" alone; "--export N [FILE]" with "--force" or "--repair", options
// and FILE in any order. N is a race number as --races shows it, or "current". The
// request, or the complaint of a usage error.
ArchiveParse archive_request(const ArchiveOptions& options);

}  // namespace talvorn::timer
