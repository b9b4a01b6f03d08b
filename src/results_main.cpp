// SPDX-License-Identifier: GPL-3.0-or-later
// talvorn-results: the results desk beside the timer.
#include <iostream>
#include <variant>

#include "platform/clock.hpp"
#include "platform/drive_a.hpp"
#include "platform/file_system.hpp"
#include "platform/state_directory.hpp"
#include "results/crew_desk.hpp"
#include "results/merge_desk.hpp"
#include "results/options.hpp"
#include "results/results_desk.hpp"

int main(int argc, char* argv[]) {
    using namespace talvorn;
    auto parsed = results::parse_options(argc, argv);
    if (auto* usage = std::get_if<results::UsageError>(&parsed)) {
        std::cerr << "talvorn-results: " << usage->message
                  << "\nTry 'talvorn-results --help' for the options.\n";
        return 2;
    }
    const auto& options = std::get<results::Options>(parsed);
    if (options.help) {
        std::cout << results::usage_text();
        return std::cout ? 0 : 1;
    }
    platform::PosixFileSystem fs;
    platform::SystemClock clock;
    const auto journals = platform::journal_directory(platform::read_state_environment());
    results::DeskServices services{fs,        [&fs] { return platform::locate_drive_a(fs); },
                                   std::cout, std::cerr,
                                   &clock,    journals ? journals->string() : std::string()};
    if (!options.crew.empty()) {
        return results::run_crew_desk(options, services);
    }
    return options.merge ? results::run_merge_desk(options, services)
                         : results::run_results_desk(options, services);
}
