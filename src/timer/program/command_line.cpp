// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/program/command_line.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "timer/program/crew_options.hpp"

#ifndef TALVORN_VERSION
#error "TALVORN_VERSION must be defined by the build (cmake/Packaging.cmake)"
#endif

namespace talvorn::timer {
namespace {

std::string_view base_name(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The name messages speak under: the one the operator typed, when it is ours.
std::string shown_name(std::string_view argv0) {
    switch (start_name(argv0)) {
        case StartName::Talvorn:
            return "talvorn";
        case StartName::Talvorn2:
        case StartName::Other:
            break;
    }
    return "talvorn2";
}

std::string help_text(const std::string& name) {
    return "Usage: " + name +
           " [--help | --version | --races | --export N [--force] [--repair]\n"
           "                 [FILE] | --check [N] |\n"
           "                 --crew redis://HOST[:PORT]/CREW --station NAME [--role ROLE]]\n"
           "Finish-line timer for cross-country races, in an 80 x 25 terminal.\n"
           "\n"
           "Started without arguments it shows the set-up screen. The mouse drives it;\n"
           "SPACE records a finish time on the timing screen and Escape leaves.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "  --races    list the races kept (90 days), each with its number\n"
           "  --export N [--force] [--repair] [FILE]\n"
           "             write race N's results file to FILE, or to its file save name\n"
           "             here; --force replaces a file that is there; --repair applies\n"
           "             the edits --check proposes\n"
           "  --check [N]  find where race N's times and bibs part ways (no N: the\n"
           "             unfinished race, else the latest); status 0 sound, 3 findings,\n"
           "             1 unreadable\n"
           "  --crew redis://HOST[:PORT]/CREW --station NAME [--role full|times|bibs]\n"
           "             time as one station of a crew: every journal line goes to the\n"
           "             crew's Redis server (password from TALVORN_CREW_PASSWORD_FILE\n"
           "             or TALVORN_CREW_PASSWORD)\n"
           "\n"
           "See talvorn2(1) for the screens, the keys and the files written.\n";
}

CommandLine bad_usage(const std::string& name, const std::string& complaint) {
    CommandLine result;
    result.action = CommandLineAction::BadUsage;
    result.error = name + ": " + complaint + "\nTry '" + name + " --help' for more information.\n";
    result.exit_status = kBadUsageStatus;
    return result;
}

}  // namespace

StartName start_name(std::string_view argv0) {
    const std::string_view name = base_name(argv0);
    if (same_ignoring_case(name, "talvorn2")) {
        return StartName::Talvorn2;
    }
    if (same_ignoring_case(name, "talvorn")) {
        return StartName::Talvorn;
    }
    return StartName::Other;
}

std::string_view program_version() {
    return TALVORN_VERSION;
}

CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    const std::string_view argv0 = arguments.empty() ? std::string_view{} : arguments[0];
    const std::string name = shown_name(argv0);

    // getopt_long wants writable C strings and may reorder them: it gets copies.
    std::vector<std::string> words(arguments.begin(), arguments.end());
    if (words.empty()) {
        words.emplace_back(name);
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    constexpr int kHelp = 1;
    constexpr int kVersion = 2;
    constexpr int kRaces = 3;
    constexpr int kExport = 4;
    constexpr int kForce = 5;
    constexpr int kCheck = 6;
    constexpr int kRepair = 7;
    constexpr int kCrew = 8;
    constexpr int kStation = 9;
    constexpr int kRole = 10;
    constexpr int kPassword = 11;
    static constexpr std::array<option, 12> kOptions{{
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {"races", no_argument, nullptr, kRaces},
        {"export", required_argument, nullptr, kExport},
        {"force", no_argument, nullptr, kForce},
        {"check", no_argument, nullptr, kCheck},
        {"repair", no_argument, nullptr, kRepair},
        {"crew", required_argument, nullptr, kCrew},
        {"station", required_argument, nullptr, kStation},
        {"role", required_argument, nullptr, kRole},
        {"password", optional_argument, nullptr, kPassword},
        {nullptr, 0, nullptr, 0},
    }};
    ArchiveOptions archive;
    CrewOptions crew_options;

    // No short options; "+" stops at the first operand; ":" tells a missing
    // value apart from an unknown option; the messages are ours.
    opterr = 0;
    optind = 0;  // 0, not 1: glibc starts afresh, so every call parses anew
    std::optional<int> asked;
    for (;;) {
        const int found = getopt_long(argc, argv.data(), "+:", kOptions.data(), nullptr);
        if (found == -1) {
            break;
        }
        if (found == '?') {
            const std::string word = argv[optind - 1];
            if (!word.starts_with("--")) {
                return bad_usage(name, "unrecognized option '-" +
                                           std::string(1, static_cast<char>(optopt)) + "'");
            }
            // A known option given a value ("--help=yes") sets optopt to it.
            if (optopt != 0) {
                return bad_usage(name,
                                 "option '" + word.substr(0, word.find('=')) + "' takes no value");
            }
            return bad_usage(name, "unrecognized option '" + word + "'");
        }
        if (found == ':') {
            const std::string word = argv[optind - 1];
            if (word.starts_with("--") && word != "--export" && word.size() > 2) {
                return bad_usage(name, "option '" + word + "' needs a value");
            }
            return bad_usage(name, "option '--export' needs a race number");
        }
        if (found == kCrew || found == kStation || found == kRole || found == kPassword) {
            const CrewOption which = found == kCrew      ? CrewOption::Crew
                                     : found == kStation ? CrewOption::Station
                                     : found == kRole    ? CrewOption::Role
                                                         : CrewOption::Password;
            if (const auto complaint = take_crew_option(crew_options, which, optarg)) {
                return bad_usage(name, *complaint);
            }
            continue;
        }
        if (found == kRaces || found == kExport || found == kForce || found == kCheck ||
            found == kRepair) {
            const ArchiveOption which = found == kRaces    ? ArchiveOption::Races
                                        : found == kExport ? ArchiveOption::Export
                                        : found == kCheck  ? ArchiveOption::Check
                                        : found == kRepair ? ArchiveOption::Repair
                                                           : ArchiveOption::Force;
            if (asked) {
                return bad_usage(name, "unexpected argument '" + std::string(argv[optind - 1]) +
                                           "' (give one option at most)");
            }
            if (const auto complaint = take_archive_option(archive, which, optarg)) {
                return bad_usage(name, *complaint);
            }
            continue;
        }
        if (asked || archive.any()) {
            return bad_usage(name, "unexpected argument '" + std::string(argv[optind - 1]) +
                                       "' (give one option at most)");
        }
        asked = found;
    }
    if (crew_options.any() && (archive.any() || asked)) {
        return bad_usage(name, "the crew options start the timer: give them alone");
    }
    if (archive.any()) {
        archive.operands.assign(argv.begin() + optind, argv.begin() + argc);
        ArchiveParse parsed = archive_request(archive);
        if (!parsed.request) {
            return bad_usage(name, parsed.complaint);
        }
        CommandLine result;
        result.action = CommandLineAction::Archive;
        result.archive = std::move(parsed.request);
        return result;
    }
    if (optind < argc) {
        const std::string operand = argv[optind];
        return bad_usage(name, "unexpected argument '" + operand + "'" +
                                   (asked ? " (give one option at most)"
                                          : " (the timer takes no file or other argument)"));
    }
    if (asked == kHelp) {
        return CommandLine{CommandLineAction::ShowHelp, help_text(name), "", 0};
    }
    if (asked == kVersion) {
        return CommandLine{CommandLineAction::ShowVersion,
                           "talvorn2 " + std::string(program_version()) + "\n", "", 0};
    }
    CrewParse crew = crew_station(crew_options);
    if (!crew.complaint.empty()) {
        return bad_usage(name, crew.complaint);
    }
    CommandLine result;
    result.station = std::move(crew.station);
    return result;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i] == nullptr ? "" : argv[i]);
    }
    return parse_command_line(arguments);
}

std::optional<int> handle_command_line(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err) {
    const CommandLine command_line = parse_command_line(argc, argv);
    if (command_line.action == CommandLineAction::Run) {
        return std::nullopt;
    }
    if (command_line.action == CommandLineAction::Archive) {
        return run_archive_command(*command_line.archive,
                                   shown_name(argc > 0 && argv[0] ? argv[0] : ""), out, err);
    }
    out << command_line.output << std::flush;
    err << command_line.error << std::flush;
    // Help or version text that could not be written is a failure, not a success.
    if (command_line.exit_status == 0 && !out) {
        return kOutputFailedStatus;
    }
    return command_line.exit_status;
}

}  // namespace talvorn::timer
