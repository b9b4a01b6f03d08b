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

// Turns the program's arguments into a CommandLine and carries out those that do not start the
// timer. handle_command_line() calls the argc/argv overload of parse_command_line(), which passes
// views to the span overload, where getopt_long does the scanning. Archive options gather in one
// ArchiveOptions and become a request after the scan; --help and --version are held apart, and
// mixing the two kinds is refused. Usage errors found while parsing go through bad_usage(), so
// they share one shape and status. The scan works on getopt's global variables, so two calls must
// not overlap.
std::string_view base_name(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The four-iterator std::equal is false when the lengths differ, so "talvorn" does not match
// "talvorn2". The casts matter because std::tolower is undefined for a negative char.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The name messages speak under: the one the operator typed, when it is ours.
std::string shown_name(std::string_view argv0) {
    // "/usr/bin/TALVORN" speaks as "talvorn"; a renamed copy or an empty argv0 speaks as
    // "talvorn2".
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
           "                 [FILE] | --check [N] | --export-journal N [--force] FILE |\n"
           "                 --crew redis://HOST[:PORT]/CREW --station NAME [--role ROLE]]\n"
           "                 [--practice]\n"
           "Finish-line timer for cross-country races, in an 80 x 25 terminal.\n"
           "\n"
           "Started without arguments it shows the set-up screen. The mouse drives it;\n"
           "SPACE records a finish time on the timing screen and Escape leaves.\n"
           "\n"
           "  --practice time a practice race: its journal and archive are kept apart\n"
           "             from real races (with --races, --export, --check: theirs)\n"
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
           "  --export-journal N [--force] FILE\n"
           "             copy race N's journal to FILE as it is (for a USB stick);\n"
           "             --force replaces a file that is there\n"
           "  --crew redis://HOST[:PORT]/CREW --station NAME [--role full|times|bibs]\n"
           "             time as one station of a crew: every journal line goes to the\n"
           "             crew's Redis server (password from TALVORN_CREW_PASSWORD_FILE\n"
           "             or TALVORN_CREW_PASSWORD)\n"
           "\n"
           "See talvorn2(1) for the screens, the keys and the files written.\n";
}

// Leaves output empty, so a usage error writes to standard error alone.
CommandLine bad_usage(const std::string& name, const std::string& complaint) {
    CommandLine result;
    result.action = CommandLineAction::BadUsage;
    result.error = name + ": " + complaint + "\nTry '" + name + " --help' for more information.\n";
    result.exit_status = kBadUsageStatus;
    return result;
}

// The options of talvorn2, each read by the part of the program it belongs
// to. A new group of options adds its rows here, a member to ParsedOptions and
// a case to take_option() and finish_parse().
enum class OptionGroup { Info, Archive, Crew, Practice };
enum class InfoOption { Help, Version };

struct LongOption {
    const char* name;
    int has_arg;
    OptionGroup group;
    int which;               // an InfoOption, ArchiveOption or CrewOption, by group
    const char* value_name;  // what a missing value is called in the complaint
};

constexpr std::array kLongOptions{
    LongOption{"help", no_argument, OptionGroup::Info, static_cast<int>(InfoOption::Help), ""},
    LongOption{"version", no_argument, OptionGroup::Info, static_cast<int>(InfoOption::Version),
               ""},
    LongOption{"races", no_argument, OptionGroup::Archive, static_cast<int>(ArchiveOption::Races),
               ""},
    LongOption{"export", required_argument, OptionGroup::Archive,
               static_cast<int>(ArchiveOption::Export), "a race number"},
    LongOption{"export-journal", required_argument, OptionGroup::Archive,
               static_cast<int>(ArchiveOption::ExportJournal), "a race number"},
    LongOption{"force", no_argument, OptionGroup::Archive, static_cast<int>(ArchiveOption::Force),
               ""},
    LongOption{"check", no_argument, OptionGroup::Archive, static_cast<int>(ArchiveOption::Check),
               ""},
    LongOption{"repair", no_argument, OptionGroup::Archive, static_cast<int>(ArchiveOption::Repair),
               ""},
    LongOption{"crew", required_argument, OptionGroup::Crew, static_cast<int>(CrewOption::Crew),
               "redis://HOST[:PORT]/CREW"},
    LongOption{"station", required_argument, OptionGroup::Crew,
               static_cast<int>(CrewOption::Station), "a station name"},
    LongOption{"role", required_argument, OptionGroup::Crew, static_cast<int>(CrewOption::Role),
               "full, times or bibs"},
    // Known only to be refused with the reason, whatever follows it.
    LongOption{"password", optional_argument, OptionGroup::Crew,
               static_cast<int>(CrewOption::Password), ""},
    LongOption{"practice", no_argument, OptionGroup::Practice, 0, ""},
};

// getopt_long gives back an option's id: its row in the table, above every
// character, so an unknown short option ("-h") is never taken for one.
constexpr int kFirstOptionId = 256;

const LongOption* option_with_id(int id) {
    const int row = id - kFirstOptionId;
    if (row < 0 || row >= static_cast<int>(kLongOptions.size())) {
        return nullptr;
    }
    return &kLongOptions[static_cast<std::size_t>(row)];
}

std::vector<option> getopt_table() {
    std::vector<option> table;
    for (std::size_t row = 0; row < kLongOptions.size(); ++row) {
        // An option whose name extends an earlier one's ("export-journal",
        // "export") shares its id, so that the shorter one's abbreviations
        // ("--exp") stay unambiguous; the long index tells the two apart.
        int id = kFirstOptionId + static_cast<int>(row);
        const std::string_view name = kLongOptions[row].name;
        for (std::size_t earlier = 0; earlier < row; ++earlier) {
            const std::string_view shorter = kLongOptions[earlier].name;
            if (name.size() > shorter.size() && name.starts_with(shorter) &&
                name[shorter.size()] == '-' &&
                kLongOptions[earlier].has_arg == kLongOptions[row].has_arg) {
                id = kFirstOptionId + static_cast<int>(earlier);
            }
        }
        table.push_back(option{kLongOptions[row].name, kLongOptions[row].has_arg, nullptr, id});
    }
    table.push_back(option{nullptr, 0, nullptr, 0});
    return table;
}

struct ParsedOptions {
    std::optional<InfoOption> asked;  // --help or --version
    ArchiveOptions archive;
    CrewOptions crew;
    bool practice = false;
};

std::string one_option_at_most(const LongOption& given) {
    return std::string("unexpected argument '--") + given.name + "' (give one option at most)";
}

// Notes one option; the complaint when it cannot go with those given before.
std::optional<std::string> take_option(ParsedOptions& parsed, const LongOption& given,
                                       const char* value) {
    switch (given.group) {
        case OptionGroup::Info:
            if (parsed.asked || parsed.archive.any() || parsed.practice) {
                return one_option_at_most(given);
            }
            parsed.asked = static_cast<InfoOption>(given.which);
            return std::nullopt;
        case OptionGroup::Archive:
            if (parsed.asked) {
                return one_option_at_most(given);
            }
            return take_archive_option(parsed.archive, static_cast<ArchiveOption>(given.which),
                                       value);
        case OptionGroup::Crew:
            return take_crew_option(parsed.crew, static_cast<CrewOption>(given.which), value);
        case OptionGroup::Practice:
            if (parsed.asked) {
                return one_option_at_most(given);
            }
            if (parsed.practice) {
                return "option '--practice' given twice";
            }
            parsed.practice = true;
            return std::nullopt;
    }
    return std::nullopt;
}

CommandLine finish_parse(const std::string& name, ParsedOptions& parsed,
                         const std::vector<std::string>& operands) {
    if (parsed.crew.any() && (parsed.archive.any() || parsed.asked)) {
        return bad_usage(name, "the crew options start the timer: give them alone");
    }
    if (parsed.archive.any()) {
        parsed.archive.operands = operands;
        ArchiveParse archive = archive_request(parsed.archive);
        if (!archive.request) {
            return bad_usage(name, archive.complaint);
        }
        CommandLine result;
        result.action = CommandLineAction::Archive;
        result.archive = std::move(archive.request);
        result.archive->practice = parsed.practice;
        return result;
    }
    if (!operands.empty()) {
        return bad_usage(name, "unexpected argument '" + operands.front() + "'" +
                                   (parsed.asked ? " (give one option at most)"
                                                 : " (the timer takes no file or other argument)"));
    }
    if (parsed.asked == InfoOption::Help) {
        return CommandLine{CommandLineAction::ShowHelp, help_text(name), "", 0};
    }
    if (parsed.asked == InfoOption::Version) {
        return CommandLine{CommandLineAction::ShowVersion,
                           "talvorn2 " + std::string(program_version()) + "\n", "", 0};
    }
    CrewParse crew = crew_station(parsed.crew);
    if (!crew.complaint.empty()) {
        return bad_usage(name, crew.complaint);
    }
    CommandLine result;
    result.run.practice = parsed.practice;
    result.station = std::move(crew.station);
    return result;
}

}  // namespace

// "/opt/bin/Talvorn2" is cut to "Talvorn2" and matches; a path ending in a slash leaves an empty
// name, which counts as Other.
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

    const std::vector<option> table = getopt_table();
    ParsedOptions parsed;

    // No short options; without "+" getopt_long permutes, so options and
    // operands come in any order and "--" ends the options; ":" tells a missing
    // value apart from an unknown option; the messages are ours.
    opterr = 0;
    optind = 0;  // 0, not 1: glibc starts afresh, so every call parses anew
    for (;;) {
        int long_index = -1;
        const int found = getopt_long(argc, argv.data(), ":", table.data(), &long_index);
        if (found == -1) {
            break;
        }
        if (found == '?') {
            // A known option given a value ("--help=yes") sets optopt to its id.
            if (const LongOption* known = option_with_id(optopt)) {
                return bad_usage(name,
                                 std::string("option '--") + known->name + "' takes no value");
            }
            if (optopt != 0) {
                return bad_usage(name, "unrecognized option '-" +
                                           std::string(1, static_cast<char>(optopt)) + "'");
            }
            return bad_usage(name, "unrecognized option '" + std::string(argv[optind - 1]) + "'");
        }
        if (found == ':') {
            const LongOption* known = option_with_id(optopt);
            if (known == nullptr) {
                return bad_usage(name, "an option needs a value");
            }
            // Two options may share an id: the word typed says which it was.
            const std::string_view typed = argv[optind - 1];
            for (const LongOption& each : kLongOptions) {
                if (typed == std::string("--") + each.name && each.has_arg == known->has_arg) {
                    known = &each;
                }
            }
            return bad_usage(
                name, std::string("option '--") + known->name + "' needs " + known->value_name);
        }
        const LongOption* known =
            long_index >= 0 && long_index < static_cast<int>(kLongOptions.size())
                ? &kLongOptions[static_cast<std::size_t>(long_index)]
                : option_with_id(found);
        if (const auto complaint = take_option(parsed, *known, optarg)) {
            return bad_usage(name, *complaint);
        }
    }
    const std::vector<std::string> operands(argv.begin() + optind, argv.begin() + argc);
    return finish_parse(name, parsed, operands);
}

// The views point at the caller's strings, which must outlive the call. A null entry becomes an
// empty argument, and an argc of 0 gives an empty list.
CommandLine parse_command_line(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i] == nullptr ? "" : argv[i]);
    }
    return parse_command_line(arguments);
}

std::optional<int> handle_command_line(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err, RunOptions* run) {
    const CommandLine command_line = parse_command_line(argc, argv);
    if (command_line.action == CommandLineAction::Run) {
        if (run != nullptr) {
            *run = command_line.run;
        }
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
