// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/printer_route.hpp"

#include <cstdio>

#include "popups/err001.hpp"
#include "print/print_messages.hpp"

namespace talvorn::print {

namespace {

using platform::PrinterStatus;

// Runs one print job from opening to closing. open() must succeed before handle() has any effect,
// and job_open_ guards the handle from then on. Each request's command either changes the font,
// breaks the page, ends the job or prints a line. Font settings are kept between requests, and
// font changes also write the printer's count back into the request. The result of the latest
// printer call is in status_, so it has to be tested before the next call replaces it.
constexpr std::uint32_t kLandscapeExtraPoints = 2;

}  // namespace

// Landscape on an alternate printer gives 16 + 8 + 1 = 25; plain portrait gives 16 + 4 = 20.
std::uint32_t printer_open_flags(const PrintOptions& options) {
    std::uint32_t flags = platform::kPrinterOpenBase;
    flags |= options.landscape() ? platform::kPrinterOpenLandscape : platform::kPrinterOpenPortrait;
    if (options.alternate_printer) {
        flags |= platform::kPrinterOpenAlternate;
    }
    return flags;
}

// Only references are kept, so the printer, screen and storage must outlive the route; the
// destructor may still call the printer.
PrinterRoute::PrinterRoute(platform::PrinterRoutines& printer, screen::ScreenServices& screen,
                           PrintStorage& storage)
    : printer_(printer), screen_(screen), storage_(storage) {}

PrinterRoute::~PrinterRoute() {
    if (job_open_) {
        printer_.discard(handle_);
    }
}

bool PrinterRoute::open(PrintRequest& request) {
    status_ = printer_.open(handle_, kDocumentTitle, printer_open_flags(storage_.options), 0);
    if (status_ != PrinterStatus::ok) {
        popups::show_message(screen_, kPrinterNotResponding, kCancellingReportPrint);
        request.set_command("CANCEL");
        return false;
    }
    job_open_ = true;
    information_ = platform::PrinterInformationBlock{};
    for (std::size_t slot = 0; slot < information_.text_slots.size(); ++slot) {
        // The interface fills no text buffers; each slot names its own.
        information_.text_slots[slot] = platform::PrinterTextSlot{255, std::uint32_t(slot + 1)};
    }
    if (!choose_default_font()) {
        // The job has been opened but is not used: nothing of it is printed.
        printer_.discard(handle_);
        // Without this the destructor would discard the same handle a second time.
        job_open_ = false;
        popups::show_message(screen_, kPrinterNotResponding, kCancellingReportPrint);
        request.set_command("CANCEL");
        return false;
    }
    return true;
}

// Tries the names in order and stops at the first the printer accepts. When all are refused,
// status_ still holds the last refusal, which makes the result false.
bool PrinterRoute::choose_default_font() {
    for (std::string_view name : {kCourierNew, kCourier, kLetterGothic}) {
        current_font_ = FontNameRecord::of(name);
        status_ = printer_.set_font(handle_, current_font_.name(), 10, platform::kFontRegular);
        if (status_ == PrinterStatus::ok) {
            break;
        }
    }
    default_font_ = current_font_;
    return status_ == PrinterStatus::ok;
}

void PrinterRoute::handle(PrintRequest& request, EndAction end_action) {
    handle(request, read_request(request), end_action);
}

void PrinterRoute::handle(PrintRequest& request, const RequestWords& words, EndAction end_action) {
    if (!job_open_) {
        return;
    }
    switch (words.command) {
        case Command::Reset:
        case Command::Halt: {
            // In a copies job the copies route closes the job once every copy is printed.
            const EndMode mode = storage_.job.end_mode;
            // The job closes only when all three tests agree. Otherwise the request is just a page
            // break, as for "RESET" in a multi-report job or any end request from the copies
            // route.
            if (end_action == EndAction::ByEndMode && mode != EndMode::Copies &&
                ends_job(words, mode)) {
                close();
            } else {
                status_ = printer_.control(handle_, platform::kPrinterNewPage);
            }
            return;
        }
        case Command::FontSize:
            set_size(words.points, request);
            return;
        case Command::FontStyle:
            set_style(words.style, request);
            return;
        case Command::Font:
            use_requested_font(request);
            return;
        case Command::FontRelease:
            // Only the font name goes back to the default; size and style stay as last set.
            current_font_ = default_font_;
            set_font(request);
            return;
        case Command::Open:
        case Command::NoEffect:
            return;
        // A word with no action of its own on this route does not suppress the text: the request
        // is printed as an ordinary line.
        case Command::Line:
        case Command::OtherWord:
        case Command::Start:
        case Command::Web:
            print_line(request, words.advance);
            return;
    }
}

void PrinterRoute::close() {
    if (!job_open_) {
        return;
    }
    // Cleared before the call, so that even after a failed close neither a second close() nor the
    // destructor uses the handle again.
    job_open_ = false;
    status_ = printer_.close(handle_);
    if (status_ != PrinterStatus::ok) {
        // The pages did not reach the printer: as good as a failed write.
        failed_ = true;
        popups::show_message(screen_, kPrinterErrorOrJobAborted);
    }
}

void PrinterRoute::set_size(std::uint32_t points, PrintRequest& request) {
    // Landscape adds 2 points: a request for 10 sets 12. The stored size already includes them, so
    // it must not be passed through here again.
    font_size_ = points + (storage_.options.landscape() ? kLandscapeExtraPoints : 0);
    set_font(request);
}

void PrinterRoute::set_style(std::uint32_t style, PrintRequest& request) {
    font_style_ = style;
    set_font(request);
}

void PrinterRoute::set_font(PrintRequest& request) {
    status_ = printer_.set_font(handle_, current_font_.name(), font_size_, font_style_);
    read_printer_information(request);
}

void PrinterRoute::use_requested_font(PrintRequest& request) {
    requested_font_ = FontNameRecord::from_bytes(
        std::string_view(request.print_text.data(), FontNameRecord::kFieldLength - 1));
    status_ = printer_.set_font(handle_, requested_font_.name(), font_size_, font_style_);
    // Tested before the information is read, which overwrites status_. A refused font leaves
    // current_font_ alone, and the next line goes back to it because write_line() sets the font
    // first.
    if (status_ == PrinterStatus::ok) {
        current_font_ = requested_font_;
    }
    read_printer_information(request);
}

void PrinterRoute::read_printer_information(PrintRequest& request) {
    status_ = printer_.info(handle_, information_);
    char digits[8];
    // The remainder keeps the number to the field's three digits: 7 becomes "007" and 1234 becomes
    // "234".
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(information_.count % 1000));
    request.set_printer_info_value(digits);
}

}  // namespace talvorn::print
