// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/copies_route.hpp"

#include <optional>
#include <string>

#include "print/print_files.hpp"

namespace talvorn::print {

// Prints several copies of a job whose requests arrive only once. handle writes each request to a
// spool file and passes it to the printer route; when a request ends the job, replay reads the
// spool back for the further copies. The end mode and the number of copies live in the shared
// storage, while spool_failed_ belongs to this object and, once set, stops later appends and
// rewinds.
CopiesRoute::CopiesRoute(platform::FileSystem& files, screen::ScreenServices& screen,
                         std::filesystem::path working_directory, PrintStorage& storage,
                         PrinterRoute& printer)
    : screen_(screen),
      working_directory_(std::move(working_directory)),
      storage_(storage),
      printer_(printer),
      spool_(files, PrintRequest::kRecordLength) {}

CopiesRoute::~CopiesRoute() {
    if (spool_.is_open()) {
        spool_.close();
    }
}

void CopiesRoute::handle(PrintRequest& request) {
    handle(request, read_request(request));
}

void CopiesRoute::handle(PrintRequest& request, const RequestWords& words) {
    if (!storage_.job.spool_opened) {
        storage_.job.spool_opened = true;
        file_status_ = spool_.open_output(spool_path());
        if (!file_status_.ok()) {
            // Without a spool of its own the job must not replay an older one.
            lose_spool();
        }
    }
    if (storage_.job.end_mode == EndMode::None) {
        storage_.job.end_mode = EndMode::Copies;
    }
    // The request is spooled before the printer route gets it by non-const reference, and before a
    // replay, which must find the ending request in the file too.
    append(request);
    printer_.handle(request, words, EndAction::NewPage);
    if (ends_job(words, storage_.job.end_mode)) {
        replay(request);
    }
}

void CopiesRoute::append(const PrintRequest& request) {
    if (spool_failed_) {
        return;
    }
    file_status_ = spool_.write(request.to_record());
    if (!file_status_.ok()) {
        // The spool is lost as a whole: the first copy still prints, the others cannot.
        spool_.close();
        // file_status_ still holds the failed write, as the result of the close is not stored;
        // lose_spool reads it to recognise a full disk.
        lose_spool();
    }
}

void CopiesRoute::replay(PrintRequest& request) {
    // The first copy is already printed. With copies at 3 this leaves 2 passes, and only the
    // second counts as last; with copies at 1 the loop does not run and the job is just closed.
    storage_.options.copies -= 1;
    const int passes = storage_.options.copies;
    for (int pass = 1; pass <= passes; ++pass) {
        if (!printer_.job_open() || !rewind() || !replay_pass(request, pass == passes)) {
            break;
        }
        replays_done_ = pass;
    }
    storage_.job.end_mode = EndMode::None;
    printer_.close();
}

bool CopiesRoute::rewind() {
    if (spool_failed_) {
        return false;
    }
    // Reopening puts the reading position back at the first record; the first pass closes the
    // spool from writing, later ones from reading.
    file_status_ = spool_.close();
    if (!file_status_.ok()) {
        lose_spool();
        return false;
    }
    file_status_ = spool_.open_input(spool_path());
    if (!file_status_.ok()) {
        spool_failed_ = true;
        return false;
    }
    return true;
}

void CopiesRoute::lose_spool() {
    spool_failed_ = true;
    if (is_out_of_space(file_status_)) {
        tell_out_of_disk_space(screen_);
    }
}

bool CopiesRoute::replay_pass(PrintRequest& request, bool last_pass) {
    // One record is held back, because the last one is known only at the end of the file. With A,
    // B and C, A is handled once B is read and B once C is read; C is left for the code after the
    // loop.
    std::optional<std::string> held;
    std::string record;
    for (;;) {
        file_status_ = spool_.read_next(record);
        if (file_status_.first() == '1') {
            break;
        }
        if (!file_status_.ok()) {
            // A spool that cannot be read back ends the replay with the copies printed so far.
            spool_failed_ = true;
            return false;
        }
        if (held) {
            request.from_record(*held);
            printer_.handle(request, EndAction::NewPage);
            if (!printer_.job_open()) {
                return false;
            }
        }
        held = record;
    }
    // The request that ended the job: a new page, except after the last copy.
    if (held && !last_pass) {
        request.from_record(*held);
        printer_.handle(request, EndAction::NewPage);
    }
    return printer_.job_open();
}

}  // namespace talvorn::print
