// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-process benchmark: the real timer on a pseudo-terminal, driven
// as an operator's terminal would drive it. Prints one "name value" line per
// figure for bench/run-all.
//
//   talvorn_pty_bench --program build/talvorn2 [--idle-seconds 10] [--presses 200] [--starts 20]
//                     [--crew-runs 1] [--only crew]
//
// TALVORN_PTY_TRACE=1 prints each press with its phase in the tenth and its
// latency, and each slow press of the crew rows with its stages and what the
// kernel counted meanwhile. `--only crew` measures the crew rows alone,
// `--crew-runs N` times over.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "pty/baseline_children.hpp"
#include "pty/crew_figures.hpp"
#include "pty/figures.hpp"

int main(int argc, char** argv) {
    using namespace talvorn::bench;
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--busy-poll") {
        return run_busy_poll_child(argc > 2 ? std::atof(argv[2]) : 10.0);
    }
    if (first == "--echo") {
        return run_echo_child();
    }
    if (first == "--hello") {
        return run_hello_child();
    }

    HarnessOptions options;
    options.self = "/proc/self/exe";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--program") {
            options.program = std::filesystem::absolute(value).string();
        } else if (name == "--idle-seconds") {
            options.idle_seconds = std::atof(value);
        } else if (name == "--presses") {
            options.presses = std::atoi(value);
        } else if (name == "--starts") {
            options.starts = std::atoi(value);
        } else if (name == "--crew-runs") {
            options.crew_runs = std::atoi(value);
        } else if (name == "--only" && std::string(value) == "crew") {
            options.crew_only = true;
        } else {
            std::fprintf(stderr, "talvorn_pty_bench: unknown option %s\n", name.c_str());
            return 2;
        }
    }
    if (options.program.empty()) {
        std::fprintf(stderr,
                     "usage: talvorn_pty_bench --program PATH [--idle-seconds S] "
                     "[--presses N] [--starts N] [--crew-runs N] [--only crew]\n");
        return 2;
    }
    try {
        Figures figures;
        if (!options.crew_only) {
            measure_start_up(options, figures);
            measure_race(options, figures);
            measure_printer_stall(options, figures);
        }
        measure_crew(options, figures);
        for (const auto& [name, value] : figures) {
            std::printf("%s %.6g\n", name.c_str(), value);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "talvorn_pty_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
