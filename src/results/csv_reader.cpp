// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/csv_reader.hpp"

#include <csv.h>

namespace talvorn::results {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What the parser's callbacks build.
struct Collector {
    std::vector<CsvRecord> records;
    CsvRecord current;
    int line = 0;  // the line being fed to the parser
    bool between_records = true;
};

void on_field(void* data, std::size_t size, void* context) {
    auto& collector = *static_cast<Collector*>(context);
    collector.current.fields.emplace_back(static_cast<const char*>(data), size);
}

void on_record_end(int /*terminator*/, void* context) {
    auto& collector = *static_cast<Collector*>(context);
    collector.records.push_back(std::move(collector.current));
    collector.current = CsvRecord{};
    collector.between_records = true;
}

bool is_blank_line(std::string_view line) {
    return line.find_first_not_of("\r\n") == std::string_view::npos;
}

// Owns the parser so that every way out frees it.
class Parser {
  public:
    Parser() { ok_ = csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) == 0; }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    bool ok() const { return ok_; }
    csv_parser* get() { return &parser_; }

  private:
    csv_parser parser_{};
    bool ok_ = false;
};

// libcsv's own words ("strict checking enabled") say nothing to an organiser.
std::string plain_words(int error) {
    switch (error) {
        case CSV_EPARSE:
            return "a quote in the middle of a field: put the whole field in quotes and write "
                   "the quote twice";
        case CSV_ENOMEM:
        case CSV_ETOOBIG:
            return "the line is too long to read";
        default:
            return "this line cannot be read as CSV";
    }
}

}  // namespace

char detect_separator(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    std::size_t tabs = 0;
    bool quoted = false;
    bool seen_text = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (seen_text) {
                break;
            }
        } else if (!quoted) {
            commas += c == ',' ? 1 : 0;
            semicolons += c == ';' ? 1 : 0;
            tabs += c == '\t' ? 1 : 0;
        }
        seen_text = seen_text || (c != '\n' && c != '\r');
    }
    if (semicolons > commas && semicolons >= tabs) {
        return ';';
    }
    if (tabs > commas && tabs > semicolons) {
        return '\t';
    }
    return ',';
}

std::variant<std::vector<CsvRecord>, CsvError> read_csv(std::string_view text, char separator,
                                                        std::size_t most_records) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    Parser parser;
    if (!parser.ok()) {
        return CsvError{0, "cannot start the CSV parser"};
    }
    csv_set_delim(parser.get(), static_cast<unsigned char>(separator));
    if (separator == '\t') {
        // A tab separates fields; only spaces around them are blanks.
        csv_set_space_func(parser.get(), [](unsigned char c) { return c == CSV_SPACE ? 1 : 0; });
    }
    Collector collector;
    // Fed a line at a time, so that each record knows the line it starts on
    // and an error names the line where the parser stopped.
    std::size_t at = 0;
    while (at < text.size() && collector.records.size() < most_records) {
        ++collector.line;
        const auto end = text.find('\n', at);
        const std::size_t length = end == std::string_view::npos ? text.size() - at : end + 1 - at;
        const std::string_view line = text.substr(at, length);
        at += length;
        if (collector.between_records && !is_blank_line(line)) {
            collector.current.line = collector.line;
            collector.between_records = false;
        }
        if (csv_parse(parser.get(), line.data(), line.size(), on_field, on_record_end,
                      &collector) != line.size()) {
            return CsvError{collector.line, plain_words(csv_error(parser.get()))};
        }
    }
    if (csv_fini(parser.get(), on_field, on_record_end, &collector) != 0) {
        return CsvError{collector.line, "a quoted field is not closed before the end of the file"};
    }
    return std::move(collector.records);
}

}  // namespace talvorn::results
