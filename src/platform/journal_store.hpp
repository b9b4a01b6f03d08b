// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/journal_names.hpp"
#include "platform/state_directory.hpp"  // where the directory comes from

namespace talvorn::platform {

// Where the race journal lives on disk, and nothing of what is in it.
//
// Layout of the state directory ($XDG_STATE_HOME/talvorn, else
// ~/.local/state/talvorn, created 0700):
//   race-current.journal               the one unfinished journal
//   .race-current.journal.XXXXXX       a journal being started (a crash may leave one)
//   talvorn.lock                       locked (flock) while a program uses the directory
//   archive/race-NNNNNN-YYYYMMDD-HHMMSS.journal
//                                      finished journals; NNNNNN counts up, so the
//                                      order survives a wall clock set back
//   archive/set-aside-YYYYMMDD-HHMMSS-N
//                                      what stood under the journal's or the lock's name
//                                      but was no regular file (a FIFO, a directory, a
//                                      symlink): never opened
//   archive.set-aside-YYYYMMDD-HHMMSS-N
//                                      what stood under the archive's name but was no
//                                      directory (a symlink to one elsewhere, a file)
// No file of the directory is opened through a symlink, so a link planted in a
// folder others can write never leads a write or a cut to a file elsewhere.
// The journal, its archive and the log are the user's alone (0600).
// Archives older than 90 days (by the time in their name) are deleted, but never
// one of the newest 20, and only names of exactly the archive form; nothing else
// in the directory is touched.
//
// The unfinished journal is kept in whole blocks of zeros written when it is
// made (and in whole blocks again when it grows), its text at the front. An
// append then overwrites zeros in place, so its sync flushes the data alone,
// with no change of the file's size to write (where the disk or a size limit
// refuses the blocks, the file grows line by line). Readers take the text up to the
// first zero byte, so journal lines never hold one. An archived journal is cut
// to its text.

inline constexpr std::string_view kCurrentJournalName = "race-current.journal";
inline constexpr std::string_view kArchiveFolderName = "archive";
inline constexpr std::string_view kLockFileName = "talvorn.lock";
inline constexpr int kArchiveDaysKept = 90;
inline constexpr int kArchivesAlwaysKept = 20;  // whatever the clock says
// A race writes well under a megabyte; anything far larger is not a journal.
inline constexpr std::uintmax_t kJournalReadLimit = 16u << 20;
// The journal's file grows in steps of this many bytes of zeros.
inline constexpr std::uint64_t kJournalBlockBytes = 1u << 20;
// Whole blocks with room after `text_size` bytes for at least one more byte.
inline constexpr std::uint64_t journal_blocks_for(std::uint64_t text_size) {
    return (text_size / kJournalBlockBytes + 1) * kJournalBlockBytes;
}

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
    NotAFile,        // something other than a regular file stands under the name
    AlreadyRunning,  // another program holds the state directory's lock
};

// The unfinished journal and its archive. Every failure comes back as a
// status; nothing throws. One instance per program run. Every call is
// serialised inside, so one thread may append while another starts or archives.
class JournalStore {
  public:
    // Files through the real file system.
    explicit JournalStore(std::optional<std::filesystem::path> directory);
    // Files through `files` (a test's file system that fails chosen calls).
    JournalStore(FileSystem& files, std::optional<std::filesystem::path> directory);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    // Makes `content` the unfinished journal, durably, and keeps it open for
    // appends. It is written to a fresh file first; a journal that was there
    // is archived (hard-linked into the archive before the new one is renamed
    // over it), so at every instant there is a whole unfinished journal or the
    // old one, and nothing is lost. On failure the old journal is untouched,
    // or (when only the last directory sync failed) already in the archive.
    JournalStatus start(std::string_view content, std::int64_t wall_clock_ms);

    // Appends `lines` (each ended by '\n', none holding a zero byte) and waits
    // for fdatasync. A failed append leaves the text as it was before it (a
    // partial write is blanked out again before the next append), so retrying
    // the same lines is safe.
    JournalStatus append(std::string_view lines);

    // Closes the unfinished journal, if any, cuts it to its text and moves it
    // into the archive; then deletes archives past keeping. Ok when there was
    // no journal. On failure the journal stays where it is (and closed).
    JournalStatus archive(std::int64_t wall_clock_ms);

    // Closes without archiving (the journal stays unfinished).
    void close();

    bool is_open() const;

    // The text of the unfinished journal, as it is on disk (up to its first
    // zero byte). NotAFile when the name holds no regular file: it is never
    // opened in a way that could block.
    JournalStatus read_unfinished(std::string& text) const;

    // Archived journals, oldest first.
    std::vector<std::filesystem::path> archives() const;

    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    std::optional<std::filesystem::path> current_path() const;

    // Takes the state directory's lock for as long as this store lives, so two
    // programs never share one journal. AlreadyRunning when another holds it.
    // Something other than a regular file under the lock's name (a folder, a
    // symlink, a FIFO) is set aside first; NotAFile when that cannot be done,
    // CannotCreate when no lock file can be made, NoStateDirectory without a
    // state directory. Once locked, the temporaries that killed runs left in
    // the directory are removed.
    JournalStatus lock_state();
    std::optional<std::filesystem::path> lock_path() const;
    // Whether group or others may write the state directory (links could be
    // planted in it); false when it is missing.
    bool open_to_others() const;
    // How many times the state directory was found gone under the open
    // journal (removed mid-race) and made again, with a whole new journal of
    // the race so far and the lock taken again.
    int times_made_again() const;
    // Lets the lock go before the store ends (the program's run is over).
    void unlock_state();

    // When the journal's name holds something other than a regular file (a
    // FIFO, a directory), moves it into the archive folder under a set-aside
    // name and returns that path; nullopt when there was nothing to move.
    std::optional<std::filesystem::path> set_aside_unusual(std::int64_t wall_clock_ms);

    // Test seam: while non-zero, start() and append() fail as if the system
    // had answered with this errno (ENOSPC, EROFS, ...) and touch nothing.
    void inject_write_error(int error_number);

  private:
    void close_locked();
    JournalStatus make_directory() const;
    // archive/ as a real directory: anything else under its name is set aside first.
    bool make_archive_folder(std::int64_t wall_clock_ms);
    // Moves `path` by name into `folder` as prefix + stamp + "-N"; its new path.
    std::optional<std::filesystem::path> move_aside(const std::filesystem::path& path,
                                                    const std::filesystem::path& folder,
                                                    const std::string& prefix,
                                                    std::int64_t wall_clock_ms);
    JournalStatus take_lock_locked(std::int64_t wall_clock_ms);
    // The lock again when its file is no longer the one held (the directory was removed).
    JournalStatus relock_locked(std::int64_t wall_clock_ms);
    void remove_stale_temporaries();
    bool journal_unlinked();
    // The lines written at the end of the text and synced; the text's size
    // is the caller's to move on.
    JournalStatus write_in_place(std::string_view lines);
    // The open journal's file has lost its name: the race so far and `lines`
    // become a new journal in a directory made again.
    JournalStatus make_again(std::string_view lines);
    JournalStatus archive_existing(std::int64_t wall_clock_ms, bool keep_current);
    std::optional<std::filesystem::path> set_aside_if_unusual(std::int64_t wall_clock_ms);
    void trim_to_text(const std::filesystem::path& path);
    void prune_archives(std::int64_t wall_clock_ms) const;
    std::uint64_t write_zeros(FileHandle handle, std::uint64_t from, std::uint64_t to);
    bool write_all_at(FileHandle handle, std::string_view data, std::uint64_t offset);

    std::unique_ptr<PosixFileSystem> own_files_;  // when no file system was given
    FileSystem& fs_;
    std::optional<std::filesystem::path> directory_;
    mutable std::mutex mutex_;
    FileHandle fd_ = -1;
    FileHandle lock_fd_ = -1;
    std::uint64_t good_size_ = 0;  // bytes of whole lines at the front of the file
    std::uint64_t allocated_ = 0;  // the file's size: text, then zeros
    std::uint64_t dirty_end_ = 0;  // a failed append may have left bytes up to here
    int injected_error_ = 0;
    int times_made_again_ = 0;
};

}  // namespace talvorn::platform
