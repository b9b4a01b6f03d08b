// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/results_desk.hpp"

#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "platform/atomic_file_writer.hpp"
#include "platform/file_watcher.hpp"
#include "results/control_file.hpp"
#include "results/entries.hpp"
#include "results/finishes.hpp"
#include "results/formats.hpp"
#include "results/standings.hpp"
#include "results/whole_file.hpp"

namespace talvorn::results {

namespace {

// Runs the whole job: loads the entry list, settles which results file to read, makes sure the
// output would not replace an input, then reads, ranks, renders and writes. With --watch the last
// part is repeated for each replacement of the results file, while the entry list and the path
// stay as first loaded. Steps that fail print their own message through one reporter and return
// false, which the run turns into exit status 1, except for a failed repeat, after which watching
// goes on.
constexpr std::string_view kProgram = "talvorn-results: ";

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
        // The order matters: the output check compares against the results path, which the second
        // step fills in. The || stops at the first failure, so just one message is printed.
        if (!load_entries() || !find_results_file() || !output_spares_inputs()) {
            return 1;
        }
        platform::FileWatcher watcher;
        // Watching starts before the first output, so that no replacement
        // made after it is missed.
        if (options_.watch && !watcher.start(results_path_)) {
            return report(watcher.error()->describe());
        }
        // A failure on the first pass ends the run even with --watch; only later passes may fail
        // and be tried again.
        if (!produce()) {
            return 1;
        }
        while (options_.watch) {
            switch (watcher.wait()) {
                case platform::FileWatcher::Event::Replaced:
                    // A bad file during the race leaves the last good output standing.
                    produce();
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

    bool load_entries() {
        auto text = read_whole_file(services_.fs, options_.entries);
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
        return true;
    }

    // A file named on the command line wins, and the control file is then not read. Otherwise the
    // path comes from the control file in the current directory, with the drive lookup passed on
    // for names on drive A.
    bool find_results_file() {
        if (!options_.results.empty()) {
            results_path_ = options_.results;
            return true;
        }
        const std::string control(kControlFileName);
        auto bytes = read_whole_file(services_.fs, control);
        if (auto* error = std::get_if<InputError>(&bytes)) {
            report(error->describe());
            return false;
        }
        auto named =
            bibs_file_from_control(std::get<std::string>(bytes), control, services_.find_drive_a);
        if (auto* error = std::get_if<InputError>(&named)) {
            report(error->describe());
            return false;
        }
        results_path_ = std::get<std::string>(named);
        return true;
    }

    // An output named like an input would replace it: a slip of the hand
    // (-o TALVORN.TXT for -o talvorn.txt) must not cost the race its finishes.
    bool output_spares_inputs() {
        if (options_.output.empty()) {
            return true;
        }
        // Lists each name that the run would write, so that the derived team file is checked as
        // well as the one given with -o.
        std::vector<std::string> outputs = {options_.output};
        if (options_.format == Format::Csv && options_.teams_asked) {
            outputs.push_back(teams_csv_path(options_.output));
        }
        for (const auto& output : outputs) {
            for (const std::string& input : {results_path_, options_.entries}) {
                std::error_code error;
                // Compares the files themselves and not the spelling, so "./a.csv" or a link to an
                // input is caught too. The error_code form does not throw when the output does not
                // exist yet; the result is then false and the name is accepted.
                if (std::filesystem::equivalent(output, input, error)) {
                    report(output + ": is the input " + input + ", which it would replace");
                    return false;
                }
            }
        }
        return true;
    }

    // Reads the results file afresh on each call and keeps nothing from the previous pass. Reading
    // and parsing come before any writing, so a bad file returns early and the existing output is
    // left alone.
    bool produce() {
        auto text = read_whole_file(services_.fs, results_path_);
        if (auto* error = std::get_if<InputError>(&text)) {
            report(error->describe());
            return false;
        }
        auto finishes = parse_results_file(std::get<std::string>(text), results_path_);
        if (auto* error = std::get_if<InputError>(&finishes)) {
            report(error->describe());
            return false;
        }
        const Standings standings =
            compute_standings(entries_, std::get<std::vector<Finish>>(finishes), options_.rules);
        // Warnings go to the error stream, so they do not mix with results on standard output, and
        // they do not stop the output. With --watch they are printed again on each pass.
        for (const auto& warning : standings.warnings) {
            services_.err << kProgram << "warning: " << results_path_ << ": " << warning << '\n';
        }
        return write(render(standings));
    }

    Rendered render(const Standings& standings) const {
        Rendered rendered;
        switch (options_.format) {
            case Format::Text:
                rendered.main = render_text(standings);
                break;
            case Format::Csv:
                rendered.main = render_individual_csv(standings);
                if (options_.teams_asked) {
                    rendered.teams_csv = render_teams_csv(standings);
                }
                break;
            case Format::Html:
                // Without --title the page is named after the results file, with its directories
                // left off.
                rendered.main = render_html(
                    standings, options_.title.value_or(
                                   std::filesystem::path(results_path_).filename().string()));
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
    std::string results_path_;
};

}  // namespace

int run_results_desk(const Options& options, DeskServices& services) {
    return Desk(options, services).run();
}

}  // namespace talvorn::results
