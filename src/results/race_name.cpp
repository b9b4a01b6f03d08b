// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/race_name.hpp"

#include <algorithm>
#include <vector>

#include "platform/journal_names.hpp"
#include "platform/text_helpers.hpp"
#include "results/whole_file.hpp"

namespace talvorn::results {

namespace {

// Journals of a long race stay far below this.
constexpr std::uint64_t kMostJournalBytes = 64ULL * 1024 * 1024;
constexpr std::string_view kRaceEntry = " RACE NAME \"";
constexpr std::string_view kFileWord = " FILE \"";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A journal string from just after its opening quote: `\"`, `\\` and `\xHH`
// undone; `at` is left after the closing quote. None when it is not closed.
std::optional<std::string> quoted(std::string_view line, std::size_t& at) {
    std::string out;
    while (at < line.size()) {
        const char c = line[at++];
        if (c == '"') {
            return out;
        }
        if (c != '\\' || at >= line.size()) {
            out += c;
            continue;
        }
        const char escaped = line[at++];
        if (escaped == 'x' && at + 1 < line.size() && hex_digit(line[at]) >= 0 &&
            hex_digit(line[at + 1]) >= 0) {
            out += static_cast<char>(hex_digit(line[at]) * 16 + hex_digit(line[at + 1]));
            at += 2;
        } else {
            out += escaped;
        }
    }
    return std::nullopt;
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return text;
}

}  // namespace

std::optional<std::string> race_name_in_journal(std::string_view journal, std::string_view file) {
    const std::string wanted = platform::lower_ascii(file);
    std::optional<std::string> found;
    for (auto at = journal.find(kRaceEntry); at != std::string_view::npos;
         at = journal.find(kRaceEntry, at + 1)) {
        const auto end = std::min(journal.find('\n', at), journal.size());
        const std::string_view line = journal.substr(at, end - at);
        std::size_t cursor = kRaceEntry.size();
        auto name = quoted(line, cursor);
        if (!name || line.substr(cursor, kFileWord.size()) != kFileWord) {
            continue;
        }
        cursor += kFileWord.size();
        auto saved = quoted(line, cursor);
        if (saved && platform::lower_ascii(trimmed(*saved)) == wanted && !trimmed(*name).empty()) {
            found = trimmed(*name);
        }
    }
    return found;
}

std::optional<std::string> race_name_in_journals(platform::FileSystem& fs,
                                                 const std::string& folder, std::string_view file) {
    std::vector<std::string> journals = {folder + "/race-current.journal"};
    auto listed = fs.list_directory(folder + "/archive");
    if (listed.ok()) {
        std::vector<std::string> archived;
        for (const auto& name : listed.value) {
            if (platform::parse_archive_name(name)) {
                archived.push_back(name);
            }
        }
        // The names sort by their sequence number: newest last.
        std::sort(archived.rbegin(), archived.rend());
        for (const auto& name : archived) {
            journals.push_back(folder + "/archive/" + name);
        }
    }
    for (const auto& journal : journals) {
        auto text = read_whole_file(fs, journal, kMostJournalBytes, "too large");
        if (auto* bytes = std::get_if<std::string>(&text)) {
            if (auto name = race_name_in_journal(*bytes, file)) {
                return name;
            }
        }
    }
    return std::nullopt;
}

}  // namespace talvorn::results
