// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.hpp"

namespace talvorn::crew {

// How many of a race's first lines tell its journal apart: the header, the
// boot line (wall clock and monotonic stamp of the start) and the first change.
inline constexpr std::size_t kRaceSignatureLines = 3;

// One of a station's journals as the publisher sees it on disk: how many whole
// lines it has (a line still being written is left for the next read) and its
// first lines. The rest stay in the file until they are sent.
struct ShelfJournal {
    long long number = 0;  // archive sequence; the unfinished one: the next sequence
    bool unfinished = false;
    std::string path;
    std::uint64_t line_count = 0;
    std::vector<std::string> first_lines;  // up to kRaceSignatureLines, without line ends
    // Its last whole line: where a stream's race usually ends, asked about at
    // every round while the station waits between races.
    std::string last_line;
};

// Splits journal text into its whole lines; a last line without its '\n' is
// not yet written and is left out.
std::vector<std::string> whole_lines(std::string_view text);

// The station's journals in the state directory: the archive, oldest first,
// then the unfinished journal. Reads the files itself, never through the
// journal's writer, so a read never holds up an append.
class JournalShelf {
  public:
    explicit JournalShelf(std::filesystem::path state_directory);
    JournalShelf(platform::FileSystem& files, std::filesystem::path state_directory);
    virtual ~JournalShelf() = default;
    JournalShelf(const JournalShelf&) = delete;
    JournalShelf& operator=(const JournalShelf&) = delete;

    // Archived journals numbered `from` or above, and the unfinished one.
    // An archive never changes: it is read once and only its summary kept, so
    // what the shelf holds does not grow with the archive's lines.
    virtual std::vector<ShelfJournal> journals(long long from);
    // A journal's whole lines, read from its file now; none when it cannot be
    // read (an unfinished journal archived in the meantime, say).
    virtual std::optional<std::vector<std::string>> lines(const ShelfJournal& journal);
    // Its line `number` (1-based), read from its file now.
    std::optional<std::string> line(const ShelfJournal& journal, std::uint64_t number);
    const std::filesystem::path& directory() const { return directory_; }
    // The journal lines the shelf keeps between rounds (the archives' first lines).
    std::size_t lines_held() const;
    // The highest archive sequence now (0 when none).
    virtual long long highest_archive();

  private:
    struct Archived {
        long long number;
        std::string path;
    };
    std::vector<Archived> list_archives();
    bool read_text(const std::string& path, std::string& text);

    std::unique_ptr<platform::PosixFileSystem> own_files_;
    platform::FileSystem& files_;
    std::filesystem::path directory_;
    std::map<std::string, ShelfJournal> archived_;
};

}  // namespace talvorn::crew
