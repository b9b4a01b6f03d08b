// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/entries.hpp"

#include <optional>

#include "platform/text_helpers.hpp"
#include "results/club_names.hpp"
#include "results/csv_reader.hpp"
#include "results/entry_columns.hpp"
#include "results/text_encoding.hpp"

namespace talvorn::results {

namespace {

// Returns a view into `text`, which must outlive the result. Text of blanks and tabs alone gives
// an empty view.
std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A number outside the bib range is refused like text that is no number, so an accepted bib can
// index `by_bib` directly.
std::optional<int> parse_bib(std::string_view text) {
    const std::optional<int> value = platform::small_decimal(trim_blanks(text), 4);
    if (!value || *value < kLowestBib || *value > kHighestBib) {
        return std::nullopt;
    }
    return value;
}

// An absent column and a record too short to reach it both read as empty. A short record is
// therefore accepted as long as its bib can be read.
std::string field(const CsvRecord& record, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= record.fields.size()) {
        return {};
    }
    return record.fields[static_cast<std::size_t>(column)];
}

std::string name_of(const CsvRecord& record, const EntryColumns& columns) {
    if (columns.name >= 0) {
        return field(record, columns.name);
    }
    const std::string first(trim_blanks(field(record, columns.first_name)));
    const std::string last(trim_blanks(field(record, columns.last_name)));
    return first.empty() || last.empty() ? first + last : first + " " + last;
}

// A spreadsheet leaves rows of separators alone (",,,") below its data.
bool is_empty_row(const CsvRecord& record) {
    for (const auto& value : record.fields) {
        if (!trim_blanks(value).empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The range is tested before the lookup because `by_bib` has no place for other bibs. The pointer
// leads into `runners` and does not survive a change to that vector.
const Entry* Entries::find(int bib) const {
    if (bib < kLowestBib || bib > kHighestBib) {
        return nullptr;
    }
    const int index = by_bib[static_cast<std::size_t>(bib)];
    return index < 0 ? nullptr : &runners[static_cast<std::size_t>(index)];
}

std::variant<Entries, InputError> parse_entries(std::string_view bytes, std::string_view file) {
    const std::string file_name(file);
    auto decoded = decode_text(bytes, file);
    if (auto* error = std::get_if<InputError>(&decoded)) {
        return *error;
    }
    const std::string& text = std::get<DecodedText>(decoded).text;
    // The header and one more than the most runners: enough to refuse a list too long.
    auto parsed = read_csv(text, detect_separator(text), kMostEntries + 2);
    if (auto* error = std::get_if<CsvError>(&parsed)) {
        return InputError{file_name, error->line, error->message};
    }
    const auto& records = std::get<std::vector<CsvRecord>>(parsed);
    if (records.empty()) {
        return InputError{file_name, 0, "no header row"};
    }
    if (records.size() > kMostEntries + 1) {
        return InputError{
            file_name, records.back().line,
            "more than " + std::to_string(kMostEntries) + " rows: is this the entry list?"};
    }
    const auto& header = records.front().fields;
    const EntryColumns columns = find_entry_columns(header);
    if (columns.bib < 0 || !columns.has_name()) {
        return InputError{file_name, records.front().line,
                          columns.bib < 0
                              ? "the header has no bib column (\"Bib\", \"Bib No\", \"Number\")"
                              : "the header has no name column (\"Name\", or \"First Name\" "
                                "and \"Last Name\")"};
    }
    Entries entries;
    if (std::get<DecodedText>(decoded).was_windows_1252) {
        entries.notes.push_back("not UTF-8: read as Windows-1252");
    }
    if (auto described = describe_columns(columns, header)) {
        entries.notes.push_back(*described);
    }
    entries.has_category = columns.category >= 0;
    entries.has_club = columns.club >= 0;
    entries.runners.reserve(records.size() - 1);
    std::vector<int> first_line(kHighestBib + 1, 0);
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (is_empty_row(record)) {
            continue;
        }
        const std::string bib_text = field(record, columns.bib);
        const auto bib = parse_bib(bib_text);
        if (!bib) {
            return InputError{file_name, record.line,
                              "bib \"" + bib_text + "\" is not a number from 1 to 9998"};
        }
        const auto at = static_cast<std::size_t>(*bib);
        if (entries.by_bib[at] >= 0) {
            return InputError{file_name, record.line,
                              "bib " + std::to_string(*bib) + " is entered twice (first on line " +
                                  std::to_string(first_line[at]) + ")"};
        }
        Entry entry;
        entry.bib = *bib;
        entry.name = name_of(record, columns);
        const std::string club = field(record, columns.club);
        entry.club = is_no_club(club) ? std::string() : club;
        entry.category = field(record, columns.category);
        entries.by_bib[at] = static_cast<int>(entries.runners.size());
        first_line[at] = record.line;
        entries.runners.push_back(std::move(entry));
    }
    std::vector<std::string*> clubs;
    for (Entry& entry : entries.runners) {
        if (!entry.club.empty()) {
            clubs.push_back(&entry.club);
        }
    }
    for (auto& warning : unify_club_spellings(std::move(clubs))) {
        entries.notes.push_back(std::move(warning));
    }
    for (Entry& entry : entries.runners) {
        std::size_t category = 0;
        while (category < entries.categories.size() &&
               entries.categories[category] != entry.category) {
            ++category;
        }
        if (category == entries.categories.size()) {
            entries.categories.push_back(entry.category);
        }
        entry.category_index = static_cast<int>(category);
    }
    if (entries.categories.empty()) {
        entries.categories.emplace_back();
    }
    return entries;
}

}  // namespace talvorn::results
