// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomic_file_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

namespace talvorn::platform {

// Writes go to a temporary file whose handle and path are the state the methods share: open() sets
// them, write() and write_room() append, and the commits go through finish(). A failed step goes
// through fail(), which records the first error and calls abandon() to close and remove what is
// left, so a later write or commit sees the error and stops. The destructor does the same cleanup,
// and after a full commit it finds nothing to undo.
AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

bool AtomicFileWriter::open(const std::filesystem::path& target, FileAccess access) {
    abandon();
    error_.reset();
    target_ = target;
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return fail("create", target.string(), EISDIR);
    }
    const std::filesystem::path parent = target.parent_path();
    auto temp = fs_.create_temp(parent.empty() ? "." : parent.string(), name, access);
    if (!temp.ok()) {
        return fail("create a temporary file for", target.string(), temp.error);
    }
    handle_ = temp.value.handle;
    temp_path_ = temp.value.path;
    return true;
}

bool AtomicFileWriter::write(std::string_view bytes) {
    if (error_) {
        return false;
    }
    if (!is_open()) {
        return fail("write", target_.string(), EBADF);
    }
    while (!bytes.empty()) {
        // A write may take only part: if 4 of 10 bytes go out, the loop comes round with the other
        // 6.
        auto written = fs_.write(handle_, bytes.data(), bytes.size());
        if (!written.ok()) {
            return fail("write", temp_path_, written.error);
        }
        if (written.value == 0) {
            // A write that moves nothing would loop for ever: treat it as a full disk.
            return fail("write", temp_path_, ENOSPC);
        }
        bytes.remove_prefix(written.value);
    }
    return true;
}

std::uint64_t AtomicFileWriter::write_room(std::uint64_t count) {
    static const std::string zeros(kRoomPiece, '\0');
    std::uint64_t done = 0;
    while (!error_ && is_open() && done < count) {
        // The odd piece first, so that room ending on a page boundary is
        // written in whole pages.
        const std::uint64_t left = count - done;
        const std::size_t n = static_cast<std::size_t>(
            left % kRoomPiece != 0 && done == 0 ? left % kRoomPiece
                                                : std::min<std::uint64_t>(left, kRoomPiece));
        auto written = fs_.write(handle_, zeros.data(), n);
        if (!written.ok() || written.value == 0) {
            break;
        }
        done += written.value;
    }
    return done;
}

bool AtomicFileWriter::commit() {
    return finish(false);
}

bool AtomicFileWriter::commit_as_new() {
    return finish(false, false);
}

FileHandle AtomicFileWriter::commit_keeping_open() {
    // Copied first because finish() leaves handle_ at -1 on success as well as on failure.
    const FileHandle handle = handle_;
    if (!finish(true)) {
        return -1;
    }
    return handle;
}

bool AtomicFileWriter::finish(bool keep_open, bool replace) {
    if (error_) {
        return false;
    }
    if (!is_open()) {
        return fail("write", target_.string(), EBADF);
    }
    // The contents must reach the disk before the name does, or a power cut could leave the
    // target's name on an incomplete file.
    if (auto synced = fs_.sync(handle_); !synced.ok()) {
        return fail("sync", temp_path_, synced.error);
    }
    if (!keep_open) {
        const FileHandle handle = handle_;
        // Cleared before the close so that a failed close does not lead abandon() to close the
        // same handle again.
        handle_ = -1;
        if (auto closed = fs_.close(handle); !closed.ok()) {
            return fail("close", temp_path_, closed.error);
        }
    }
    if (!replace) {
        if (!link_in()) {
            return false;
        }
    } else if (auto renamed = fs_.rename(temp_path_, target_.string()); !renamed.ok()) {
        return fail("rename " + temp_path_ + " to", target_.string(), renamed.error);
    }
    // The temporary name has been dealt with by now; if the directory sync fails, abandon() must
    // not try to unlink it.
    temp_path_.clear();
    // Until the directory is synced a power cut may bring the old name back:
    // the new contents are not kept until then, so no caller may say they are.
    const std::filesystem::path parent = target_.parent_path();
    const std::string directory = parent.empty() ? std::string(".") : parent.string();
    if (auto synced = fs_.sync_directory(directory); !synced.ok()) {
        return fail("sync the directory", directory, synced.error);
    }
    handle_ = -1;  // kept open: the caller has it now
    return true;
}

bool AtomicFileWriter::link_in() {
    const std::string target = target_.string();
    const SysStatus linked = fs_.link(temp_path_, target);
    if (linked.ok()) {
        // The contents are under the name now; a temporary name left behind
        // costs a stray file, not the write.
        fs_.unlink(temp_path_);
        return true;
    }
    if (linked.error == EEXIST) {
        return fail("create", target, EEXIST);
    }
    // FAT and some network file systems have no hard links.
    const bool no_links =
        linked.error == EPERM || linked.error == EOPNOTSUPP || linked.error == ENOSYS;
    if (!no_links) {
        return fail("link " + temp_path_ + " to", target, linked.error);
    }
    // lstat looks at the name itself, so a dangling symlink counts as something already there.
    if (fs_.lstat(target).ok()) {
        return fail("create", target, EEXIST);
    }
    if (auto renamed = fs_.rename(temp_path_, target); !renamed.ok()) {
        return fail("rename " + temp_path_ + " to", target, renamed.error);
    }
    return true;
}

void AtomicFileWriter::abandon() {
    if (is_open()) {
        fs_.close(handle_);
        handle_ = -1;
    }
    if (!temp_path_.empty()) {
        fs_.unlink(temp_path_);
        temp_path_.clear();
    }
}

bool AtomicFileWriter::fail(std::string operation, const std::string& path, int error_number) {
    if (!error_) {
        // Built before abandon() runs, because path may refer to temp_path_, which abandon()
        // clears.
        error_ = FileError{std::move(operation), path, error_number};
    }
    abandon();
    return false;
}

std::optional<FileError> replace_file(FileSystem& fs, const std::filesystem::path& target,
                                      std::string_view contents, ExistingFile existing) {
    AtomicFileWriter writer(fs);
    // The chain stops at the first step that fails, and that step's error is the one returned.
    if (writer.open(target) && writer.write(contents) &&
        (existing == ExistingFile::Keep ? writer.commit_as_new() : writer.commit())) {
        return std::nullopt;
    }
    return writer.error();
}

}  // namespace talvorn::platform
