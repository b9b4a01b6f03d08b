// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/pending_file.hpp"

namespace talvorn::platform {

// Ties one print file to one atomic writer: create hands out an object only once its writer is
// open, and commit skips the writer's commit when the write fails.
std::unique_ptr<PendingFile> PendingFile::create(FileSystem& fs,
                                                 const std::filesystem::path& target) {
    std::unique_ptr<PendingFile> file(new PendingFile(fs));
    if (!file->writer_.open(target)) {
        return nullptr;
    }
    return file;
}

bool PendingFile::commit(std::string_view contents) {
    return writer_.write(contents) && writer_.commit();
}

}  // namespace talvorn::platform
