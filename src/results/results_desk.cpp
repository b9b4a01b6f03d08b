// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/results_desk.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "platform/atomic_file_writer.hpp"
#include "platform/file_watcher.hpp"
#include "platform/local_time.hpp"
#include "results/amendments.hpp"
#include "results/control_file.hpp"
#include "results/entries.hpp"
#include "results/entry_columns.hpp"
#include "results/finishes.hpp"
#include "results/formats.hpp"
#include "results/race_name.hpp"
#include "results/results_file_lookup.hpp"
#include "results/standings.hpp"
#include "results/whole_file.hpp"

namespace talvorn::results {

namespace {

constexpr std::string_view kProgram = "talvorn-results: ";
// A live page reloads itself this often.
constexpr int kRefreshSeconds = 10;
// Far more than any entry list of 100,000 rows holds.
constexpr std::uint64_t kMostEntriesBytes = 64ULL * 1024 * 1024;

// The second text is set only for CSV with a team option given; its presence is what makes the
// writer produce a second file.
struct Rendered {
    std::string main;
    std::optional<std::string> teams_csv;
};

class Desk {
  public:
    // Keeps references only, so the options and the services must outlive the desk.
    Desk(const Options& options, DeskServices& services) : options_(options), services_(services) {}

    int run() {
        if (!load_entries() || !load_amendments() || !choose_results_file() ||
            !output_spares_inputs()) {
            return 1;
        }
        title_ = options_.title.value_or(race_name_or_file_name());
        platform::FileWatcher watcher;
        // Watching starts before the first output, so that no replacement
        // made after it is missed. A late entry or a new amendment shows at once.
        std::vector<std::filesystem::path> watched = {results_path_, options_.entries};
        if (!options_.amend.empty()) {
            watched.emplace_back(options_.amend);
        }
        if (options_.watch && !watcher.start(watched)) {
            return report(watcher.error()->describe());
        }
        if (options_.watch && !services_.fs.stat(results_path_).ok()) {
            // Started before the gun: the timer's first save brings the first page.
            tell(results_path_ + ": not saved yet; waiting for it");
        } else if (!produce()) {
            return 1;
        }
        while (options_.watch) {
            switch (watcher.wait()) {
                case platform::FileWatcher::Event::Replaced:
                    // A bad file during the race is told and the last good one
                    // stands: a slip in the entry list never stops the page.
                    load_entries();
                    load_amendments();
                    if (services_.fs.stat(results_path_).ok()) {
                        produce();
                    }
                    break;
                case platform::FileWatcher::Event::Stopped:
                    return 0;
                case platform::FileWatcher::Event::Failed:
                    return report(watcher.error()->describe());
            }
        }
        return 0;
    }

  private:
    // Returns the exit status so that run can report and return in one statement; the steps that
    // return bool ignore it.
    int report(const std::string& message) {
        services_.err << kProgram << message << '\n';
        services_.err.flush();
        return 1;
    }

    // A warning is said once, however many saves repeat it under --watch.
    void tell(const std::string& message) {
        if (told_.insert(message).second) {
            report(message);
        }
    }

    bool load_entries() {
        auto text = read_whole_file(services_.fs, options_.entries, kMostEntriesBytes,
                                    "too large for an entry list (over 64 MiB)");
        if (auto* error = std::get_if<InputError>(&text)) {
            report(error->describe());
            return false;
        }
        auto parsed = parse_entries(std::get<std::string>(text), options_.entries);
        if (auto* error = std::get_if<InputError>(&parsed)) {
            report(error->describe());
            return false;
        }
        entries_ = std::move(std::get<Entries>(parsed));
        for (const auto& note : entries_.notes) {
            tell("warning: " + options_.entries + ": " + note);
        }
        for (const auto& [category, size] : options_.rules.sizes) {
            if (std::find(entries_.categories.begin(), entries_.categories.end(), category) ==
                entries_.categories.end()) {
                tell("warning: --teams names the category \"" + category +
                     "\", which no runner of " + options_.entries + " is in");
            }
        }
        return true;
    }

    bool load_amendments() {
        if (options_.amend.empty()) {
            return true;
        }
        auto text = read_whole_file(services_.fs, options_.amend, kMostEntriesBytes,
                                    "too large for an amendments file");
        if (auto* error = std::get_if<InputError>(&text)) {
            report(error->describe());
            return false;
        }
        auto parsed = parse_amendments(std::get<std::string>(text), options_.amend);
        if (auto* error = std::get_if<InputError>(&parsed)) {
            report(error->describe());
            return false;
        }
        amendments_ = std::move(std::get<Amendments>(parsed));
        for (const auto& note : amendments_.notes) {
            tell("warning: " + options_.amend + ": " + note);
        }
        return true;
    }

    // The race name the timer saved for this results file, else the file's name.
    std::string race_name_or_file_name() const {
        const std::string file = std::filesystem::path(results_path_).filename().string();
        if (!services_.journal_folder.empty()) {
            if (auto name = race_name_in_journals(services_.fs, services_.journal_folder, file)) {
                return *name;
            }
        }
        return file;
    }

    PageHeading heading() const {
        PageHeading heading;
        heading.title = title_;
        heading.date = options_.date;
        heading.venue = options_.venue;
        heading.distance = options_.distance;
        if (options_.watch && !options_.final_results) {
            const std::int64_t now = services_.clock != nullptr
                                         ? services_.clock->wall_clock_ms()
                                         : platform::SystemClock().wall_clock_ms();
            const std::string stamp = platform::local_time_text(now, {});
            heading.provisional_at = stamp.size() >= 19 ? stamp.substr(11, 8) : stamp;
            if (options_.format == Format::Html) {
                heading.refresh_seconds = kRefreshSeconds;
            }
        }
        return heading;
    }

    bool choose_results_file() {
        if (!options_.results.empty()) {
            results_path_ = options_.results;
            return true;
        }
        auto found = find_results_file({services_.fs, services_.find_drive_a, options_.watch});
        if (auto* error = std::get_if<InputError>(&found)) {
            report(error->describe());
            return false;
        }
        results_path_ = std::get<std::string>(found);
        return true;
    }

    // An output named like an input would replace it: a slip of the hand
    // (-o TALVORN.TXT for -o talvorn.txt) must not cost the race its finishes.
    // The timer's control file counts as an input, under any spelling of its
    // name: a new one would be taken by the timer as the organiser's own.
    bool output_spares_inputs() {
        if (options_.output.empty()) {
            return true;
        }
        std::vector<std::string> outputs = {options_.output};
        if (options_.format == Format::Csv) {
            outputs.push_back(teams_csv_path(options_.output));
        }
        const std::string control(kControlFileName);
        for (const auto& output : outputs) {
            if (folded(std::filesystem::path(output).filename().string()) == folded(control)) {
                report(output + ": is the input " + control + ", which it would replace");
                return false;
            }
            for (const std::string& input :
                 {results_path_, options_.entries, options_.amend, control}) {
                if (input.empty()) {
                    continue;
                }
                std::error_code error;
                if (std::filesystem::equivalent(output, input, error)) {
                    report(output + ": is the input " + input + ", which it would replace");
                    return false;
                }
            }
        }
        return true;
    }

    bool produce() {
        auto text = read_whole_file(services_.fs, results_path_, kMostResultsBytes,
                                    "too large for the timer's results file (at most " +
                                        std::to_string(kMostPlaces) + " places, " +
                                        std::to_string(kMostResultsBytes) + " bytes)");
        if (auto* error = std::get_if<InputError>(&text)) {
            report(error->describe());
            return false;
        }
        auto finishes = parse_results_file(std::get<std::string>(text), results_path_);
        if (auto* error = std::get_if<InputError>(&finishes)) {
            report(error->describe());
            return false;
        }
        const Standings standings = compute_standings(
            entries_, std::get<std::vector<Finish>>(finishes), options_.rules, amendments_);
        for (const auto& warning : standings.warnings) {
            tell("warning: " + results_path_ + ": " + warning);
        }
        return write(render(standings));
    }

    Rendered render(const Standings& standings) const {
        Rendered rendered;
        switch (options_.format) {
            case Format::Text:
                rendered.main = render_text(standings, heading());
                break;
            case Format::Csv: {
                // Spreadsheets take a byte order mark as the sign of UTF-8.
                const std::string mark = options_.bom ? "\xEF\xBB\xBF" : "";
                rendered.main = mark + render_individual_csv(standings);
                bool scored = options_.teams_asked;
                for (const auto& teams : standings.teams) {
                    scored = scored || !teams.empty();
                }
                if (scored && !options_.output.empty()) {
                    rendered.teams_csv = mark + render_teams_csv(standings);
                }
                break;
            }
            case Format::Html:
                rendered.main = render_html(standings, heading());
                break;
        }
        return rendered;
    }

    bool write(const Rendered& rendered) {
        if (options_.output.empty()) {
            services_.out << rendered.main;
            services_.out.flush();
            // The flush comes first so that a failure held back by buffering shows in the stream's
            // state here.
            if (!services_.out) {
                report("cannot write the standard output");
                return false;
            }
            return true;
        }
        // Both files are made whole before either name is replaced.
        platform::AtomicFileWriter main(services_.fs);
        platform::AtomicFileWriter teams(services_.fs);
        // Each step runs only if those before it succeeded, so neither commit is reached unless
        // every needed file has been opened and written.
        bool ok = main.open(options_.output) && main.write(rendered.main);
        if (ok && rendered.teams_csv) {
            ok = teams.open(teams_csv_path(options_.output)) && teams.write(*rendered.teams_csv);
        }
        ok = ok && main.commit() && (!rendered.teams_csv || teams.commit());
        if (!ok) {
            // The main file's error takes precedence; the team writer's is used when the main one
            // has none, and the plain message covers the case where neither gives a reason.
            const auto& error = main.error() ? main.error() : teams.error();
            report(error ? error->describe() : "cannot write " + options_.output);
        }
        return ok;
    }

    const Options& options_;
    DeskServices& services_;
    Entries entries_;
    Amendments amendments_;
    std::string results_path_;
    std::string title_;
    std::set<std::string> told_;
};

}  // namespace

int run_results_desk(const Options& options, DeskServices& services) {
    return Desk(options, services).run();
}

}  // namespace talvorn::results
