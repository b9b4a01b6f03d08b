// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.hpp"

namespace talvorn::crew {

// One of a station's journals as the publisher reads it from disk: its whole
// lines only (a line still being written is left for the next read), each
// without its line end.
struct ShelfJournal {
    long long number = 0;  // archive sequence; the unfinished one: the next sequence
    bool unfinished = false;
    std::vector<std::string> lines;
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
    // Archives are read once and kept: they never change.
    virtual std::vector<ShelfJournal> journals(long long from);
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
    std::map<std::string, std::vector<std::string>> archived_lines_;
};

}  // namespace talvorn::crew
