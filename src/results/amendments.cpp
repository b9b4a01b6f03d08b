// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/amendments.hpp"

#include <map>
#include <optional>

#include "platform/text_helpers.hpp"
#include "results/csv_reader.hpp"
#include "results/entry_columns.hpp"
#include "results/finishes.hpp"
#include "results/text_encoding.hpp"

namespace talvorn::results {

namespace {

// Far more than any race amends.
constexpr std::size_t kMostAmendments = 10000;

std::optional<int> number(std::string_view text, int lowest, int highest) {
    const auto value = platform::small_decimal(folded(text), 4);
    if (!value || *value < lowest || *value > highest) {
        return std::nullopt;
    }
    return value;
}

std::optional<RunnerStatus> status_named(std::string_view text) {
    const std::string word = folded(text);
    if (word == "dq" || word == "dsq") {
        return RunnerStatus::Disqualified;
    }
    if (word == "dnf") {
        return RunnerStatus::DidNotFinish;
    }
    if (word == "dns") {
        return RunnerStatus::DidNotStart;
    }
    return std::nullopt;
}

bool is_empty(const CsvRecord& record) {
    for (const auto& value : record.fields) {
        if (!folded(value).empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view status_code(RunnerStatus status) {
    switch (status) {
        case RunnerStatus::Disqualified:
            return "DQ";
        case RunnerStatus::DidNotFinish:
            return "DNF";
        case RunnerStatus::DidNotStart:
            return "DNS";
    }
    return "";
}

std::variant<Amendments, InputError> parse_amendments(std::string_view bytes,
                                                      std::string_view file) {
    const std::string name(file);
    auto decoded = decode_text(bytes, file);
    if (auto* error = std::get_if<InputError>(&decoded)) {
        return *error;
    }
    const std::string& text = std::get<DecodedText>(decoded).text;
    auto parsed = read_csv(text, detect_separator(text), kMostAmendments + 2);
    if (auto* error = std::get_if<CsvError>(&parsed)) {
        return InputError{name, error->line, error->message};
    }
    const auto& records = std::get<std::vector<CsvRecord>>(parsed);
    if (records.size() > kMostAmendments + 1) {
        return InputError{name, records.back().line,
                          "more than " + std::to_string(kMostAmendments) + " amendments"};
    }
    Amendments amendments;
    if (std::get<DecodedText>(decoded).was_windows_1252) {
        amendments.notes.push_back("not UTF-8: read as Windows-1252");
    }
    std::map<int, int> bib_line;
    std::map<int, int> place_line;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (is_empty(record)) {
            continue;
        }
        const auto& fields = record.fields;
        const std::string first = folded(fields[0]);
        const std::string second = fields.size() > 1 ? folded(fields[1]) : std::string();
        // A header names its columns: its first field is no number.
        if (r == 0 && !platform::all_digits(first)) {
            continue;
        }
        auto refuse = [&](const std::string& why) { return InputError{name, record.line, why}; };
        if (platform::all_digits(second)) {
            const auto place = number(first, 1, kMostPlaces);
            const auto bib = number(second, 0, kUnknownRunner);
            if (!place || !bib) {
                return refuse("\"" + first + "," + second +
                              "\" is no place (1 to 9999) and bib (0 to 9999)");
            }
            if (auto [at, added] = place_line.emplace(*place, record.line); !added) {
                return refuse("place " + std::to_string(*place) +
                              " is amended twice (first on line " + std::to_string(at->second) +
                              ")");
            }
            amendments.places.push_back({record.line, *place, *bib});
            continue;
        }
        const auto bib = number(first, kLowestBib, kHighestBib);
        const auto status = status_named(second);
        if (!bib || !status) {
            return refuse(
                "not an amendment: write bib,DQ,reason or bib,DNF or bib,DNS or "
                "place,bib");
        }
        if (auto [at, added] = bib_line.emplace(*bib, record.line); !added) {
            return refuse("bib " + std::to_string(*bib) + " is amended twice (first on line " +
                          std::to_string(at->second) + ")");
        }
        StatusAmendment amendment{record.line, *bib, *status, {}};
        if (*status == RunnerStatus::Disqualified && fields.size() > 2) {
            amendment.reason = fields[2];
            for (std::size_t f = 3; f < fields.size(); ++f) {
                amendment.reason += ", " + fields[f];  // a reason with a comma, unquoted
            }
        }
        amendments.statuses.push_back(std::move(amendment));
    }
    return amendments;
}

}  // namespace talvorn::results
