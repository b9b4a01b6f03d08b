// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/pdf_submission.hpp"

#include "platform/cp437.hpp"
#include "platform/printer/scheduler_connection.hpp"

namespace talvorn::platform {

// Runs one CUPS job from start to end on a connection of its own: look up the destination, copy
// its details, create the job, start the document, send the bytes and finish. Each step needs the
// one before it, so the status begins as submit_failed and turns ok in one place. What libcups
// allocated is released on the way out, in the reverse order.
PrinterStatus submit_pdf(const PrinterEnvironment& environment, const std::string& destination,
                         std::string_view title, std::string_view pdf) {
    const SchedulerConnection connection(environment);
    http_t* http = connection.get();
    if (http == nullptr) {
        return PrinterStatus::no_scheduler;
    }
    cups_dest_t* dest = named_dest(http, destination);
    if (dest == nullptr) {
        return PrinterStatus::no_destination;
    }
    cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
    PrinterStatus status = PrinterStatus::submit_failed;
    if (info != nullptr) {
        const std::string job_title = cp437_to_utf8(title);
        // The print module makes copies itself; the queue's own default must not multiply them.
        cups_option_t* options = nullptr;
        const int option_count = cupsAddOption("copies", "1", 0, &options);
        int job_id = 0;
        if (cupsCreateDestJob(http, dest, info, &job_id, job_title.c_str(), option_count,
                              options) == IPP_STATUS_OK &&
            job_id > 0) {
            const bool started =
                cupsStartDestDocument(http, dest, info, job_id, job_title.c_str(), CUPS_FORMAT_PDF,
                                      0, nullptr, 1) == HTTP_STATUS_CONTINUE;
            if (started) {
                const bool written =
                    cupsWriteRequestData(http, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
                // Called even after a failed write, because it ends the document that
                // cupsStartDestDocument began; the write's own result is kept so that a document
                // cut short can't count as ok.
                const bool accepted = cupsFinishDestDocument(http, dest, info) == IPP_STATUS_OK;
                if (written && accepted) {
                    status = PrinterStatus::ok;
                }
            }
            // The job already exists in the queue here, so a failed start, write or finish would
            // otherwise leave it there without its whole document.
            if (status != PrinterStatus::ok) {
                cupsCancelDestJob(http, dest, job_id);
            }
        }
        cupsFreeOptions(option_count, options);
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return status;
}

}  // namespace talvorn::platform
