// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/entries.hpp"

#include <optional>

#include "platform/text_helpers.hpp"
#include "results/csv_reader.hpp"

namespace talvorn::results {

namespace {

using platform::lower_ascii;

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

// Positions of the known columns in the header row; -1 means the column is absent.
struct Columns {
    int bib = -1;
    int name = -1;
    int club = -1;
    int category = -1;
};

Columns find_columns(const std::vector<std::string>& header) {
    Columns columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        // Header names match without regard to case or outer blanks, so " Bib " finds the `bib`
        // column.
        const std::string name = lower_ascii(trim_blanks(header[i]));
        int* slot = nullptr;
        if (name == "bib") {
            slot = &columns.bib;
        } else if (name == "name") {
            slot = &columns.name;
        } else if (name == "club") {
            slot = &columns.club;
        } else if (name == "category") {
            slot = &columns.category;
        }
        // The first of two columns with the same name wins: "bib,name,Bib" gives bib 0 and name 1.
        if (slot != nullptr && *slot < 0) {
            *slot = static_cast<int>(i);
        }
    }
    return columns;
}

// An absent column and a record too short to reach it both read as empty. A short record is
// therefore accepted as long as its bib can be read.
std::string field(const CsvRecord& record, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= record.fields.size()) {
        return {};
    }
    return record.fields[static_cast<std::size_t>(column)];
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

// Splits the text into records, finds the columns, then adds one runner a record. The first error
// ends the reading and is returned in place of the entries, so a caller never gets a partial list.
std::variant<Entries, InputError> parse_entries(std::string_view text, std::string_view file) {
    auto parsed = read_csv(text);
    if (auto* error = std::get_if<CsvError>(&parsed)) {
        return InputError{std::string(file), error->line, error->message};
    }
    const auto& records = std::get<std::vector<CsvRecord>>(parsed);
    if (records.empty()) {
        return InputError{std::string(file), 0, "no header row"};
    }
    const Columns columns = find_columns(records.front().fields);
    // When both required columns are absent, the error names `bib`.
    if (columns.bib < 0 || columns.name < 0) {
        return InputError{std::string(file), records.front().line,
                          columns.bib < 0 ? "the header has no \"bib\" column"
                                          : "the header has no \"name\" column"};
    }
    Entries entries;
    entries.has_category = columns.category >= 0;
    entries.has_club = columns.club >= 0;
    // The header is known to exist here, so the subtraction cannot wrap below zero.
    entries.runners.reserve(records.size() - 1);
    // For each bib, the line where it was first entered, used only in the message about a second
    // entry.
    std::vector<int> first_line(kHighestBib + 1, 0);
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        const std::string bib_text = field(record, columns.bib);
        const auto bib = parse_bib(bib_text);
        if (!bib) {
            return InputError{std::string(file), record.line,
                              "bib \"" + bib_text + "\" is not a number from 1 to 9998"};
        }
        const auto at = static_cast<std::size_t>(*bib);
        // `by_bib` doubles as the record of bibs already seen: an index of 0 or more means taken.
        if (entries.by_bib[at] >= 0) {
            return InputError{std::string(file), record.line,
                              "bib " + std::to_string(*bib) + " is entered twice (first on line " +
                                  std::to_string(first_line[at]) + ")"};
        }
        Entry entry;
        entry.bib = *bib;
        entry.name = field(record, columns.name);
        // Trimmed, so that a quoted club of blanks alone counts as no club. The copy into a string
        // is needed because the view points into a temporary.
        entry.club = std::string(trim_blanks(field(record, columns.club)));
        entry.category = field(record, columns.category);
        std::size_t category = 0;
        // Searches the categories met so far and adds a new one at the end, so M, F, M get the
        // indexes 0, 1, 0. The comparison is exact: "M" and "m" are two categories.
        while (category < entries.categories.size() &&
               entries.categories[category] != entry.category) {
            ++category;
        }
        if (category == entries.categories.size()) {
            entries.categories.push_back(entry.category);
        }
        entry.category_index = static_cast<int>(category);
        // The size before the runner is added is the index the runner will get, so this must come
        // before the `push_back`.
        entries.by_bib[at] = static_cast<int>(entries.runners.size());
        first_line[at] = record.line;
        entries.runners.push_back(std::move(entry));
    }
    // Reached only when there are no runners. Without a `category` column, the first runner has
    // already added the empty category in the loop.
    if (entries.categories.empty()) {
        entries.categories.emplace_back();
    }
    return entries;
}

}  // namespace talvorn::results
