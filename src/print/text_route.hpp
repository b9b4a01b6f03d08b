// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>

#include "platform/file_system.hpp"
#include "platform/line_sequential_file.hpp"
#include "print/print_request.hpp"
#include "print/print_storage.hpp"
#include "print/request_words.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::print {

// The text route: the job's lines go to a text file of 136-character records instead of
// the printer. The file replaces any old one of that name only when it is closed whole, so
// a failed write never damages an earlier file. A file that cannot be made or kept is
// told to the operator once per job (as a failed save is, or as a full disk) and logged.
class TextRoute {
  public:
    static constexpr std::size_t kRecordLength = 136;

    TextRoute(platform::FileSystem& files, screen::ScreenServices& screen,
              std::filesystem::path working_directory, PrintStorage& storage,
              std::optional<std::filesystem::path> failure_log = std::nullopt);
    // Releasing the module closes a text file still open.
    ~TextRoute();
    TextRoute(const TextRoute&) = delete;
    TextRoute& operator=(const TextRoute&) = delete;

    void handle(const PrintRequest& request);
    // The same, with the request's words already read.
    void handle(const PrintRequest& request, const RequestWords& words);
    // Closes the file if it is open; false when the file could not be kept.
    bool close();

    bool file_open() const { return file_.is_open(); }
    const platform::FileStatus& file_status() const { return file_status_; }

  private:
    void create();
    // Writes one record; false (and the file closed) after a failed write.
    bool write(std::string_view record);
    // Tells and logs a failure of the file, once per job.
    void tell_failure(const char* operation);

    screen::ScreenServices& screen_;
    std::filesystem::path working_directory_;
    PrintStorage& storage_;
    std::optional<std::filesystem::path> failure_log_;
    bool failure_told_ = false;
    platform::LineSequentialFile file_;
    platform::FileStatus file_status_;
};

}  // namespace talvorn::print
