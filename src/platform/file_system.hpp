// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvorn::platform {

// An open file as the file system hands it out (a descriptor on POSIX).
using FileHandle = int;

// Symlink only from lstat (stat and an open follow the link).
enum class FileType { Regular, Directory, Symlink, Other };

struct FileInfo {
    std::uint64_t size = 0;
    FileType type = FileType::Other;
    unsigned permissions = 0;  // the mode's permission bits (0 where not known)
    // How many names the file has: 0 once its last name is gone (its folder removed).
    std::uint64_t links = 1;
    // Which file it is: the same device and inode are the same file (0 and 0: not known).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The outcome of one system call: errno on failure, 0 on success.
struct SysStatus {
    int error = 0;
    bool ok() const { return error == 0; }
};

// The outcome of a system call that gives a value back.
template <typename T>
struct SysValue {
    T value{};
    int error = 0;
    bool ok() const { return error == 0; }
};

// Who may read a new file: as the umask allows (results, reports), or only its owner
// (the state folder's journal, archive and log).
enum class FileAccess { Usual, OwnerOnly };

struct TempFile {
    FileHandle handle = -1;
    std::string path;
};

// Whether an open of an existing file follows a symbolic link under its name.
// The state folder's files refuse one: a link planted there must not lead a
// write, a cut or a read to a file elsewhere.
enum class Links { Follow, Refuse };

// The file system calls the program needs, behind one seam so that tests can
// make any chosen call fail. Paths are used as given (relative to the process's
// working directory when not absolute); the callers build them from a base.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Creates a new file exclusively in `directory`, named after `name_hint`
    // plus a unique suffix, open for writing, with the usual permissions
    // (FileAccess::OwnerOnly: 0600 whatever the umask).
    virtual SysValue<TempFile> create_temp(const std::string& directory,
                                           const std::string& name_hint,
                                           FileAccess access = FileAccess::Usual) = 0;
    // Opens an existing file for reading, or for reading and writing in place.
    // Neither creates the file nor blocks on a special file. With Links::Refuse
    // a symlink under the name fails the open (ELOOP).
    virtual SysValue<FileHandle> open_read(const std::string& path,
                                           Links links = Links::Follow) = 0;
    virtual SysValue<FileHandle> open_read_write(const std::string& path,
                                                 Links links = Links::Follow) = 0;

    // One read or write call each: they may move fewer bytes than asked.
    virtual SysValue<std::size_t> read(FileHandle handle, void* data, std::size_t size) = 0;
    virtual SysValue<std::size_t> read_at(FileHandle handle, void* data, std::size_t size,
                                          std::uint64_t offset) = 0;
    virtual SysValue<std::size_t> write(FileHandle handle, const void* data, std::size_t size) = 0;
    virtual SysValue<std::size_t> write_at(FileHandle handle, const void* data, std::size_t size,
                                           std::uint64_t offset) = 0;

    virtual SysStatus truncate(FileHandle handle, std::uint64_t size) = 0;
    virtual SysValue<FileInfo> info(FileHandle handle) = 0;
    // Puts the file's data on the device.
    virtual SysStatus sync(FileHandle handle) = 0;
    // Puts the file's data on the device, and of its metadata only what reading the
    // data back needs (a changed size, not the times): cheaper when the size stays.
    virtual SysStatus data_sync(FileHandle handle) = 0;
    // Releases the handle even when it reports an error.
    virtual SysStatus close(FileHandle handle) = 0;

    // Replaces `to` with `from` in one step; a symlink named `to` is replaced, not followed.
    virtual SysStatus rename(const std::string& from, const std::string& to) = 0;
    virtual SysStatus unlink(const std::string& path) = 0;
    // Follows symlinks, like opening the file would.
    virtual SysValue<FileInfo> stat(const std::string& path) = 0;
    // Whether a new file could be made in `path` (a directory this process may write).
    virtual bool is_writable_directory(const std::string& path) = 0;

    // Puts the directory's names on the device: a rename or a new name in it
    // survives a power cut only once this has returned.
    virtual SysStatus sync_directory(const std::string& path) = 0;
    // Makes one directory with `mode` (less the umask); EEXIST when the name is taken.
    virtual SysStatus make_directory(const std::string& path, unsigned mode) = 0;
    // Gives the file `from` the second name `to`; never replaces (EEXIST).
    virtual SysStatus link(const std::string& from, const std::string& to) = 0;
    // Like stat, but a symlink is described itself (type Symlink), not followed.
    virtual SysValue<FileInfo> lstat(const std::string& path) = 0;
    // The names in a directory, without "." and "..", in no particular order.
    virtual SysValue<std::vector<std::string>> list_directory(const std::string& path) = 0;
    // Opens a file for reading and writing, making it (private to the user) when
    // it is missing. Never follows a symlink under that name and never blocks.
    virtual SysValue<FileHandle> open_or_create(const std::string& path) = 0;
    // Takes an exclusive lock on the whole file without waiting: EWOULDBLOCK when
    // another open of it holds one. Closing the handle releases it.
    virtual SysStatus try_lock(FileHandle handle) = 0;
};

// The real file system through the POSIX calls.
class PosixFileSystem final : public FileSystem {
  public:
    PosixFileSystem();

    SysValue<TempFile> create_temp(const std::string& directory, const std::string& name_hint,
                                   FileAccess access = FileAccess::Usual) override;
    SysValue<FileHandle> open_read(const std::string& path, Links links = Links::Follow) override;
    SysValue<FileHandle> open_read_write(const std::string& path,
                                         Links links = Links::Follow) override;
    SysValue<std::size_t> read(FileHandle handle, void* data, std::size_t size) override;
    SysValue<std::size_t> read_at(FileHandle handle, void* data, std::size_t size,
                                  std::uint64_t offset) override;
    SysValue<std::size_t> write(FileHandle handle, const void* data, std::size_t size) override;
    SysValue<std::size_t> write_at(FileHandle handle, const void* data, std::size_t size,
                                   std::uint64_t offset) override;
    SysStatus truncate(FileHandle handle, std::uint64_t size) override;
    SysValue<FileInfo> info(FileHandle handle) override;
    SysStatus sync(FileHandle handle) override;
    SysStatus close(FileHandle handle) override;
    SysStatus rename(const std::string& from, const std::string& to) override;
    SysStatus unlink(const std::string& path) override;
    SysValue<FileInfo> stat(const std::string& path) override;
    bool is_writable_directory(const std::string& path) override;
    SysStatus data_sync(FileHandle handle) override;
    SysStatus sync_directory(const std::string& path) override;
    SysStatus make_directory(const std::string& path, unsigned mode) override;
    SysStatus link(const std::string& from, const std::string& to) override;
    SysValue<FileInfo> lstat(const std::string& path) override;
    SysValue<std::vector<std::string>> list_directory(const std::string& path) override;
    SysValue<FileHandle> open_or_create(const std::string& path) override;
    SysStatus try_lock(FileHandle handle) override;

  private:
    unsigned new_file_mode_ = 0644;  // 0666 less the process's umask, read once
};

}  // namespace talvorn::platform
