#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorn::platform {

// Where the race journal lives on disk, and nothing of what is in it.
//
// Layout of the state directory ($XDG_STATE_HOME/talvorn, else
// ~/.local/state/talvorn, created 0700):
//   race-current.journal               the one unfinished journal
//   race-current.journal.XXXXXX        a journal being started (a crash may leave one)
//   archive/race-NNNNNN-YYYYMMDD-HHMMSS.journal
//                                      finished journals; NNNNNN counts up, so the
//                                      order survives a wall clock set back
// Only archives beyond the newest 20 are ever deleted, and only names of
// exactly that form; nothing else in the directory is touched.

inline constexpr std::string_view kCurrentJournalName = "race-current.journal";
inline constexpr std::string_view kArchiveFolderName = "archive";
inline constexpr int kArchivesKept = 20;
// A race writes well under a megabyte; anything far larger is not a journal.
inline constexpr std::uintmax_t kJournalReadLimit = 16u << 20;

enum class JournalStatus {
    Ok,
    NoStateDirectory,  // neither XDG_STATE_HOME nor HOME gives an absolute path
    CannotCreate,      // the directory or the file cannot be made
    WriteFailed,
    SyncFailed,
    NotOpen,    // append before a journal was started
    NoJournal,  // no unfinished journal
    ReadFailed,
    TooLarge,
    ArchiveFailed,
};

// The two variables the state directory comes from; unset and empty are alike.
struct StateEnvironment {
    std::string xdg_state_home;
    std::string home;
};

// The variables as this process has them.
StateEnvironment read_state_environment();

// $XDG_STATE_HOME/talvorn when that is absolute, else $HOME/.local/state/talvorn
// when HOME is absolute; none otherwise (relative values are ignored).
std::optional<std::filesystem::path> journal_directory(const StateEnvironment& environment);

// Local time of a wall-clock instant as "2026-12-18T14:02:11.250".
std::string journal_timestamp(std::int64_t wall_clock_ms);

// The unfinished journal and its archive. Every failure comes back as a
// status; nothing throws. One instance per program run.
class JournalStore {
  public:
    explicit JournalStore(std::optional<std::filesystem::path> directory);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    // Makes `content` the unfinished journal, durably, and keeps it open for
    // appends. It is written to a fresh file first; a journal that was there
    // is archived (hard-linked into the archive before the new one is renamed
    // over it), so at every instant there is a whole unfinished journal or the
    // old one, and nothing is lost. On failure the old journal is untouched.
    JournalStatus start(std::string_view content, std::int64_t wall_clock_ms);

    // Appends `lines` (each ended by '\n') and waits for fdatasync. A failed
    // append leaves the file as it was before it (a partial write is cut off
    // before the next append), so retrying the same lines is safe.
    JournalStatus append(std::string_view lines);

    // Closes the unfinished journal, if any, and moves it into the archive;
    // then deletes the oldest archives beyond kArchivesKept. Ok when there was
    // no journal. On failure the journal stays where it is (and closed).
    JournalStatus archive(std::int64_t wall_clock_ms);

    // Closes without archiving (the journal stays unfinished).
    void close();

    bool is_open() const { return fd_ >= 0; }

    // The whole unfinished journal, as it is on disk.
    JournalStatus read_unfinished(std::string& text) const;

    // Archived journals, oldest first.
    std::vector<std::filesystem::path> archives() const;

    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    std::optional<std::filesystem::path> current_path() const;

    // Test seam: while non-zero, start() and append() fail as if the system
    // had answered with this errno (ENOSPC, EROFS, ...) and touch nothing.
    void inject_write_error(int error_number) { injected_error_ = error_number; }

  private:
    JournalStatus make_directory() const;
    JournalStatus archive_existing(std::int64_t wall_clock_ms, bool keep_current);
    void prune_archives() const;

    std::optional<std::filesystem::path> directory_;
    int fd_ = -1;
    std::uint64_t good_size_ = 0;  // bytes known to be whole lines on disk
    bool dirty_ = false;           // a failed append may have left bytes past good_size_
    int injected_error_ = 0;
};

}  // namespace talvorn::platform
