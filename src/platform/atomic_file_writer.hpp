// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_error.hpp"
#include "platform/file_system.hpp"

namespace talvorn::platform {

// Replaces a file as a whole or not at all. The new contents go to a file
// created exclusively beside the target; every write, the sync and the close
// are checked, and only then is it renamed over the target's name and the
// directory synced, so a commit that succeeded survives a power cut. A symlink
// planted under the name is replaced, never followed; any failure removes the
// temporary file and leaves the old file as it was.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(FileSystem& fs) : fs_(fs) {}
    // An uncommitted file is abandoned: the target keeps its old contents.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts a new version of `target`. False when no temporary file could be made.
    bool open(const std::filesystem::path& target, FileAccess access = FileAccess::Usual);
    // Appends bytes. After the first failure the writer is finished: the
    // temporary file is gone and later writes and the commit fail too.
    bool write(std::string_view bytes);
    // Syncs, closes, renames over the target and syncs the target's directory.
    // False when any step failed; after a failed directory sync the new
    // contents are under the name but may not survive a power cut.
    bool commit();
    // Like commit(), but a file already under the target's name is never
    // replaced: the new file is linked in under the name, which fails with
    // EEXIST when anything is there, and its temporary name is removed.
    // Where the file system has no hard links the name is looked up and then
    // renamed over, as the best it allows.
    bool commit_as_new();
    // Appends up to `count` zero bytes, as far as the disk takes them: room for
    // later writes in place, not contents, so a refusal is no failure of the
    // file. Returns how many were written. They go a page at a time, so that
    // the page cache keeps them in single pages and a later write in place
    // dirties only the pages it touches (not a large folio of up to 64 KiB).
    std::uint64_t write_room(std::uint64_t count);
    static constexpr std::size_t kRoomPiece = 4096;
    // Like commit(), but the new file stays open under its new name: its
    // handle is handed over (the caller closes it). -1 on failure.
    FileHandle commit_keeping_open();
    // Drops the new version; the target is untouched.
    void abandon();

    bool is_open() const { return handle_ >= 0; }
    // The first failure since open, if any.
    const std::optional<FileError>& error() const { return error_; }

  private:
    bool finish(bool keep_open, bool replace = true);
    // Puts the synced, closed temporary file under the target's name, keeping what is there.
    bool link_in();
    bool fail(std::string operation, const std::string& path, int error_number);

    FileSystem& fs_;
    std::filesystem::path target_;
    std::string temp_path_;
    FileHandle handle_ = -1;
    std::optional<FileError> error_;
};

// What a write does with a file already under the target's name.
enum class ExistingFile { Replace, Keep };

// Writes `contents` as the whole of `target`. nullopt on success. With
// ExistingFile::Keep, a file under the name fails the write with EEXIST and
// stays as it was, even one made while the write went on.
std::optional<FileError> replace_file(FileSystem& fs, const std::filesystem::path& target,
                                      std::string_view contents,
                                      ExistingFile existing = ExistingFile::Replace);

}  // namespace talvorn::platform
