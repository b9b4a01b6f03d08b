#include "platform/printer/pending_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace talvorn::platform {

std::unique_ptr<PendingFile> PendingFile::create(const std::filesystem::path& target) {
    if (target.filename().empty()) {
        return nullptr;
    }
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string pattern = (directory / name).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return nullptr;
    }
    // mkstemp makes the file private; a printed page is not.
    fchmod(fd, 0644);
    return std::unique_ptr<PendingFile>(new PendingFile(target, pattern, fd));
}

PendingFile::PendingFile(std::filesystem::path target, std::filesystem::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

PendingFile::~PendingFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

bool PendingFile::commit(std::string_view contents) {
    if (fd_ < 0) {
        return false;
    }
    bool good = true;
    while (good && !contents.empty()) {
        const ssize_t written = ::write(fd_, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        good = written > 0;
        if (good) {
            contents.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    good = ::fsync(fd_) == 0 && good;
    good = ::close(fd_) == 0 && good;
    fd_ = -1;
    if (!good || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return false;
    }
    temporary_.clear();
    return true;
}

}  // namespace talvorn::platform
