// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/archive_request.hpp"

#include <string_view>

#include "platform/text_helpers.hpp"

namespace talvorn::timer {

namespace {

// Turns the archive's command line options into one request or the text of a usage error.
// take_archive_option notes the options one at a time in an ArchiveOptions and refuses a repeat;
// archive_request then judges the whole set at once, so the order the options came in does not
// matter. There --check and --races are settled first and return by themselves, which leaves the
// rest of the function to --export.
constexpr std::string_view kCurrent = "current";
// Twelve digits fit a long long with room to spare, so std::stoll in take_race_number cannot
// overflow and throw. A longer number gets the ordinary race number complaint.
constexpr std::size_t kMostNumberDigits = 12;

ArchiveParse complaint(std::string text) {
    return ArchiveParse{std::nullopt, std::move(text)};
}

// N as --races shows it, or "current" (which leaves the request's race unset).
bool take_race_number(const std::string& number, ArchiveRequest& request) {
    if (number == kCurrent) {
        return true;
    }
    // This test comes before the conversion because std::stoll alone would read "12abc" as 12 and
    // would accept a sign.
    if (!platform::all_digits(number) || number.size() > kMostNumberDigits) {
        return false;
    }
    request.race = std::stoll(number);
    return true;
}

ArchiveParse race_number_complaint(const std::string& number) {
    return complaint("race number '" + number +
                     "' is not a number as --races shows it, nor 'current'");
}

}  // namespace

std::optional<std::string> take_archive_option(ArchiveOptions& options, ArchiveOption option,
                                               const char* value) {
    const auto take_flag = [](bool& given, const char* name) -> std::optional<std::string> {
        if (given) {
            return std::string("option '") + name + "' given twice";
        }
        given = true;
        return std::nullopt;
    };
    switch (option) {
        case ArchiveOption::Races:
            return take_flag(options.races, "--races");
        case ArchiveOption::Force:
            return take_flag(options.force, "--force");
        case ArchiveOption::Check:
            return take_flag(options.check, "--check");
        case ArchiveOption::Repair:
            return take_flag(options.repair, "--repair");
        case ArchiveOption::Export:
            if (options.export_number) {
                return "option '--export' given twice";
            }
            options.export_number = value == nullptr ? "" : value;
            break;
        case ArchiveOption::ExportJournal:
            if (options.journal_number) {
                return "option '--export-journal' given twice";
            }
            options.journal_number = value == nullptr ? "" : value;
            break;
    }
    return std::nullopt;
}

ArchiveParse archive_request(const ArchiveOptions& options) {
    ArchiveRequest request;
    const std::vector<std::string>& operands = options.operands;
    if (options.journal_number) {
        if (options.races || options.export_number || options.check || options.repair) {
            return complaint("option '--export-journal' goes alone (or with --force)");
        }
        request.kind = ArchiveRequest::Kind::ExportJournal;
        request.force = options.force;
        if (!take_race_number(*options.journal_number, request)) {
            return race_number_complaint(*options.journal_number);
        }
        if (operands.empty() || operands.front().empty()) {
            return complaint("option '--export-journal N' needs the FILE to write");
        }
        if (operands.size() > 1) {
            return complaint("unexpected argument '" + operands[1] +
                             "' (--export-journal writes one FILE)");
        }
        request.file = operands.front();
        return ArchiveParse{request, ""};
    }
    if (options.check) {
        if (options.races || options.export_number || options.force || options.repair) {
            return complaint("option '--check' goes alone");
        }
        request.kind = ArchiveRequest::Kind::CheckRace;
        if (operands.size() > 1) {
            return complaint("unexpected argument '" + operands[1] + "' (--check takes one race)");
        }
        if (operands.empty()) {
            request.latest = true;
        } else if (!take_race_number(operands.front(), request)) {
            return race_number_complaint(operands.front());
        }
        return ArchiveParse{request, ""};
    }
    if (options.races) {
        if (options.export_number || options.force || options.repair) {
            return complaint("option '--races' goes alone");
        }
        if (!operands.empty()) {
            return complaint("unexpected argument '" + operands.front() + "' (--races takes none)");
        }
        return ArchiveParse{request, ""};
    }
    if (!options.export_number) {
        return complaint(std::string("option '") + (options.force ? "--force" : "--repair") +
                         "' goes with '--export N'");
    }
    const std::string& number = *options.export_number;
    request.kind = ArchiveRequest::Kind::ExportRace;
    request.force = options.force;
    request.repair = options.repair;
    if (!take_race_number(number, request)) {
        return race_number_complaint(number);
    }
    if (operands.size() > 1) {
        return complaint("unexpected argument '" + operands[1] + "' (--export writes one FILE)");
    }
    if (!operands.empty()) {
        if (operands.front().empty()) {
            return complaint("the FILE to write has no name");
        }
        request.file = operands.front();
    }
    return ArchiveParse{request, ""};
}

}  // namespace talvorn::timer
