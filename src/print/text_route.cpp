// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/text_route.hpp"

#include <algorithm>
#include <cstring>

#include "platform/failure_log.hpp"
#include "popups/err001.hpp"
#include "print/print_files.hpp"
#include "print/print_messages.hpp"

namespace talvorn::print {

TextRoute::TextRoute(platform::FileSystem& files, screen::ScreenServices& screen,
                     std::filesystem::path working_directory, PrintStorage& storage,
                     std::optional<std::filesystem::path> failure_log)
    : screen_(screen),
      working_directory_(std::move(working_directory)),
      storage_(storage),
      failure_log_(std::move(failure_log)),
      file_(files) {}

// Closes the file directly and not through `close()`, so no message is shown while the module is
// being released.
TextRoute::~TextRoute() {
    if (file_.is_open()) {
        file_.close();
    }
}

void TextRoute::handle(const PrintRequest& request) {
    handle(request, read_request(request));
}

void TextRoute::handle(const PrintRequest& request, const RequestWords& words) {
    if (!storage_.job.text_file_opened) {
        // Set before the attempt, so a file that could not be created is not tried again on the
        // next request.
        storage_.job.text_file_opened = true;
        create();
    }
    // Must come before the test for line requests: "RESET" and "HALT" are not lines, and once the
    // end mode is `Halt` even a plain line closes the file.
    if (ends_job(words, storage_.job.end_mode)) {
        close();
        return;
    }
    if (words.command != Command::Line) {
        return;  // font, size and style commands, and any other word, mean nothing in a file
    }
    if (words.advance.new_page) {
        return;  // a new page writes nothing
    }
    std::string line(request.print_text.begin(), request.print_text.begin() + kRecordLength);
    if (storage_.job.plain_text) {
        // The cast is needed because `char` may be signed, and a byte such as 200 would then
        // compare as negative. One blank replaces one byte, so the record keeps its length.
        std::replace_if(
            line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 160; },
            ' ');
    }
    const std::string empty(kRecordLength, ' ');
    // Empty lines are full records of blanks: an advance of "03" writes two of them. A failed
    // write also gives up the line itself.
    for (int n = words.advance.empty_lines; n > 0; --n) {
        if (!write(empty)) {
            return;
        }
    }
    write(line);
}

bool TextRoute::close() {
    if (!file_.is_open()) {
        return false;
    }
    file_status_ = file_.close();
    if (!file_status_.ok()) {
        tell_failure("report text file: close");
        return false;
    }
    return true;
}

void TextRoute::create() {
    file_status_ = file_.open_output(file_in(working_directory_, storage_.options.text_file_name));
    if (!file_status_.ok()) {
        tell_failure("report text file: create");
    }
}

bool TextRoute::write(std::string_view record) {
    if (!file_.is_open()) {
        return false;  // never made, or already lost and told
    }
    file_status_ = file_.write(record);
    if (file_status_.ok()) {
        return true;
    }
    // The rest of the job is lost; the old file, if any, stays as it was.
    file_.close();
    tell_failure("report text file: write");
    return false;
}

void TextRoute::tell_failure(const char* operation) {
    if (failure_told_) {
        return;
    }
    failure_told_ = true;
    if (failure_log_) {
        const auto& error = file_.error();
        platform::append_failure_now(
            *failure_log_,
            {error ? std::string(operation) + ": " + error->operation : std::string(operation),
             error ? error->path
                   : file_in(working_directory_, storage_.options.text_file_name).string(),
             error && error->error_number != 0 ? std::strerror(error->error_number) : ""});
    }
    if (is_out_of_space(file_status_)) {
        tell_out_of_disk_space(screen_);
    } else {
        popups::show_message(screen_, kTextFileSaveFailed, kTextFileCheckNameAndDisk);
    }
}

}  // namespace talvorn::print
