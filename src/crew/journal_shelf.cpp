// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/journal_shelf.hpp"

#include <algorithm>

#include "platform/journal_names.hpp"
#include "platform/journal_store.hpp"

namespace talvorn::crew {

std::vector<std::string> whole_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            break;
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

JournalShelf::JournalShelf(std::filesystem::path state_directory)
    : own_files_(std::make_unique<platform::PosixFileSystem>()),
      files_(*own_files_),
      directory_(std::move(state_directory)) {}

JournalShelf::JournalShelf(platform::FileSystem& files, std::filesystem::path state_directory)
    : files_(files), directory_(std::move(state_directory)) {}

std::vector<JournalShelf::Archived> JournalShelf::list_archives() {
    std::vector<Archived> out;
    const std::filesystem::path folder = directory_ / platform::kArchiveFolderName;
    const auto names = files_.list_directory(folder.string());
    for (const std::string& name : names.value) {
        if (const auto parsed = platform::parse_archive_name(name)) {
            out.push_back(Archived{parsed->sequence, (folder / name).string()});
        }
    }
    std::sort(out.begin(), out.end(), [](const Archived& a, const Archived& b) {
        return a.number != b.number ? a.number < b.number : a.path < b.path;
    });
    return out;
}

long long JournalShelf::highest_archive() {
    const std::vector<Archived> archives = list_archives();
    return archives.empty() ? 0 : archives.back().number;
}

bool JournalShelf::read_text(const std::string& path, std::string& text) {
    text.clear();
    const auto opened = files_.open_read(path);
    if (!opened.ok()) {
        return false;
    }
    const platform::FileHandle fd = opened.value;
    const auto info = files_.info(fd);
    if (!info.ok() || info.value.type != platform::FileType::Regular) {
        files_.close(fd);
        return false;
    }
    // The unfinished journal is mostly zeros kept for appends: read in
    // blocks and stop at the first zero, where its text ends.
    constexpr std::size_t kBlock = 64 * 1024;
    char block[kBlock];
    bool ended = false;
    while (!ended && text.size() < platform::kJournalReadLimit) {
        const auto got = files_.read(fd, block, kBlock);
        if (!got.ok() || got.value == 0) {
            break;
        }
        const std::string_view part(block, got.value);
        const std::size_t zero = part.find('\0');
        text.append(part.substr(0, zero));
        ended = zero != std::string_view::npos;
    }
    files_.close(fd);
    return true;
}

namespace {

ShelfJournal summary_of(long long number, bool unfinished, std::string path,
                        std::vector<std::string> lines) {
    ShelfJournal out{number, unfinished, std::move(path), lines.size(), {}, {}};
    if (!lines.empty()) {
        out.last_line = lines.back();
    }
    const std::size_t kept = std::min(lines.size(), kRaceSignatureLines);
    out.first_lines.assign(
        std::make_move_iterator(lines.begin()),
        std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(kept)));
    return out;
}

}  // namespace

std::vector<ShelfJournal> JournalShelf::journals(long long from) {
    std::vector<ShelfJournal> out;
    const std::vector<Archived> archives = list_archives();
    std::string text;
    for (const Archived& archived : archives) {
        if (archived.number < from) {
            continue;
        }
        auto known = archived_.find(archived.path);
        if (known == archived_.end()) {
            if (!read_text(archived.path, text)) {
                continue;
            }
            known = archived_
                        .emplace(archived.path, summary_of(archived.number, false, archived.path,
                                                           whole_lines(text)))
                        .first;
        }
        out.push_back(known->second);
    }
    text = {};  // an archive's text is not kept past the listing
    const std::filesystem::path current = directory_ / platform::kCurrentJournalName;
    if (read_text(current.string(), text)) {
        const long long next = archives.empty() ? 1 : archives.back().number + 1;
        out.push_back(summary_of(next, true, current.string(), whole_lines(text)));
    }
    return out;
}

std::optional<std::vector<std::string>> JournalShelf::lines(const ShelfJournal& journal) {
    std::string text;
    if (!read_text(journal.path, text)) {
        return std::nullopt;
    }
    return whole_lines(text);
}

std::optional<std::string> JournalShelf::line(const ShelfJournal& journal, std::uint64_t number) {
    if (number >= 1 && number <= journal.first_lines.size()) {
        return journal.first_lines[static_cast<std::size_t>(number - 1)];
    }
    if (number >= 1 && number == journal.line_count) {
        return journal.last_line;
    }
    std::optional<std::vector<std::string>> all = lines(journal);
    if (!all || number < 1 || number > all->size()) {
        return std::nullopt;
    }
    return std::move((*all)[static_cast<std::size_t>(number - 1)]);
}

std::size_t JournalShelf::lines_held() const {
    std::size_t held = 0;
    for (const auto& [path, summary] : archived_) {
        held += summary.first_lines.size();
    }
    return held;
}

}  // namespace talvorn::crew
