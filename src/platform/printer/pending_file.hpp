#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace talvorn::platform {

// A file being made: a temporary file created exclusively beside the target, renamed over it
// only when everything was written. A failed or abandoned job leaves the old file whole.
class PendingFile {
  public:
    // Creates the temporary file; nullptr when the target's directory does not take it.
    static std::unique_ptr<PendingFile> create(const std::filesystem::path& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Writes the contents, checks the write and the close, then renames over the target.
    bool commit(std::string_view contents);

  private:
    PendingFile(std::filesystem::path target, std::filesystem::path temporary, int fd);
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};

}  // namespace talvorn::platform
