// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_desk.hpp"

#include <filesystem>
#include <variant>
#include <vector>

#include "platform/atomic_file_writer.hpp"
#include "results/crew_merge.hpp"
#include "results/merge_inputs.hpp"
#include "results/whole_file.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::results {

namespace {

constexpr std::string_view kProgram = "talvorn-results: ";

int fail(DeskServices& services, const std::string& message) {
    services.err << kProgram << message << '\n';
    services.err.flush();
    return 1;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

std::string conflicts_path(const std::string& merged) {
    const std::filesystem::path path(merged);
    std::filesystem::path conflicts = path.parent_path() / path.stem();
    conflicts += "-conflicts.txt";
    return conflicts.string();
}

int run_merge_desk(const Options& options, DeskServices& services) {
    std::vector<Station> stations;
    std::vector<std::string> files;
    for (const std::string& operand : options.stations) {
        auto source = parse_station_source(operand);
        if (auto* message = std::get_if<std::string>(&source)) {
            return fail(services, *message);
        }
        const auto& station_source = std::get<StationSource>(source);
        for (const auto& s : stations) {
            if (s.name == station_source.name) {
                return fail(services, "station " + s.name + " is given twice");
            }
        }
        auto text = read_whole_file(services.fs, station_source.file);
        if (auto* error = std::get_if<InputError>(&text)) {
            return fail(services, error->describe());
        }
        auto station = station_from_journal(station_source, std::get<std::string>(text));
        if (auto* error = std::get_if<InputError>(&station)) {
            return fail(services, error->describe());
        }
        stations.push_back(std::move(std::get<Station>(station)));
        files.push_back(station_source.file);
    }
    auto merged = merge_stations(stations, options.primary);
    if (auto* message = std::get_if<std::string>(&merged)) {
        return fail(services, *message);
    }
    return write_merged_race(std::get<MergedRace>(merged), options, services, files);
}

int write_merged_race(const MergedRace& race, const Options& options, DeskServices& services,
                      const std::vector<std::string>& inputs, bool quiet) {
    const std::string results_path = options.merged.empty()
                                         ? timer::typed_file_name(race.settings.file_save_name)
                                         : options.merged;
    if (results_path.empty()) {
        return fail(services, "the primary's race names no results file: give --merged FILE");
    }
    const std::string conflicts = conflicts_path(results_path);
    for (const auto& input : inputs) {
        for (const std::string& output : {results_path, conflicts}) {
            if (same_file(output, input)) {
                return fail(services,
                            output + ": is the journal " + input + ", which it would replace");
            }
        }
    }
    // Both files are made whole before either name is replaced, and the
    // conflicts first: whoever sees the new results file finds its conflicts.
    platform::AtomicFileWriter results(services.fs);
    platform::AtomicFileWriter told(services.fs);
    const std::string told_text = conflicts_text(race);
    bool ok = results.open(results_path) && results.write(merged_results_text(race)) &&
              told.open(conflicts) && told.write(told_text) && told.commit() && results.commit();
    if (!ok) {
        const auto& error = results.error() ? results.error() : told.error();
        return fail(services, error ? error->describe() : "cannot write " + results_path);
    }
    if (!quiet) {
        services.err << kProgram << results_path << ": "
                     << told_text.substr(0, told_text.find('\n')) << "; see " << conflicts << '\n';
    }
    if (options.entries.empty()) {
        return 0;
    }
    Options desk = options;
    desk.merge = false;
    desk.crew.clear();
    desk.watch = false;
    desk.results = results_path;
    return run_results_desk(desk, services);
}

}  // namespace talvorn::results
