// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/system_printer.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/failure_log.hpp"
#include "platform/printer/paper_size.hpp"
#include "platform/printer/pdf_renderer.hpp"
#include "platform/printer/pdf_submission.hpp"
#include "platform/printer/pending_file.hpp"

namespace talvorn::platform {

namespace {

// Keeps the open print jobs in a map from handle to Job, each with its own renderer. open()
// settles the output and the paper before it stores a job; the calls that follow find the job by
// handle and act on its renderer. close() takes the job out of the map, finishes the PDF and
// either commits it to the print file or submits it to the destination, while discard() drops the
// job without doing either. A handle that is not in the map gives no_such_job.
constexpr double kDefaultFontSize = 10;
constexpr std::uint32_t kLargestFontSize = 288;
constexpr std::uint32_t kKnownStyles = kFontItalic | kFontUnderline | kFontBold;

// Names and titles come from fixed-width fields: blanks and zero bytes around them are padding.
std::string_view trimmed(std::string_view text) {
    // The length is given because the set ends in a zero byte: built from the bare literal, the
    // view would stop after the tab and zero bytes would not be trimmed.
    constexpr std::string_view padding(" \t\0", 3);
    const auto start = text.find_first_not_of(padding);
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(padding) - start + 1);
}

// Components above 255 count as 255.
std::uint16_t component(std::uint16_t value) {
    return std::min<std::uint16_t>(value, 255);
}

// A print job that fails leaves a line in the failure log, with the system's
// reason: the scheduler's last answer, or the error of the file written.
PrinterStatus logged(const PrinterEnvironment& environment, PrinterStatus status,
                     std::string_view operation, std::string_view target, int error_number) {
    // A cancelled open is the chooser's answer rather than a failure, so it leaves no line, just
    // as success does.
    if (status == PrinterStatus::ok || status == PrinterStatus::cancelled ||
        !environment.failure_log) {
        return status;
    }
    std::string reason;
    switch (status) {
        case PrinterStatus::no_scheduler:
        case PrinterStatus::no_destination:
        case PrinterStatus::submit_failed:
            // CUPS keeps only its latest error, so this has to be read before another CUPS call
            // replaces it.
            reason = cupsLastErrorString();
            break;
        case PrinterStatus::render_failed:
            reason = "the pages could not be drawn";
            break;
        default:
            reason = error_number != 0 ? std::strerror(error_number) : "";
            break;
    }
    append_failure_now(*environment.failure_log,
                       {std::string(operation), std::string(target), std::move(reason)});
    return status;
}

}  // namespace

// open() fills either destination or file, never both; close() tells the two kinds of job apart by
// whether file is set.
struct SystemPrinter::Job {
    Job(PaperSize page, std::string_view document_title)
        : renderer(page, document_title), title(document_title) {}
    PdfRenderer renderer;
    std::string title;
    std::string destination;            // where close() submits, when there is no print file
    std::unique_ptr<PendingFile> file;  // the print file being made, when there is one
};

// own_files_ is declared before files_ in the class and so is built first; files_ may then refer
// to the object it owns. Swapping the two declarations would bind the reference through a pointer
// not yet constructed. A file system passed in is not owned and must outlive this object.
SystemPrinter::SystemPrinter(PrinterEnvironment environment, DestinationChooser chooser,
                             FileSystem* files)
    : environment_(std::move(environment)),
      chooser_(std::move(chooser)),
      own_files_(files == nullptr ? std::make_unique<PosixFileSystem>() : nullptr),
      files_(files == nullptr ? *own_files_ : *files) {}

// Defined here, where Job is complete, because destroying the map's unique_ptr<Job> needs the full
// type and the header only declares it.
SystemPrinter::~SystemPrinter() = default;

// The pointer stays owned by the map and is good only until close() or discard() removes the job.
SystemPrinter::Job* SystemPrinter::find(PrinterHandle handle) {
    const auto job = jobs_.find(handle);
    return job == jobs_.end() ? nullptr : job->second.get();
}

PrinterStatus SystemPrinter::open(PrinterHandle& handle, std::string_view document_title,
                                  std::uint32_t open_flags, std::uint32_t /*parent_window*/) {
    // Zero means no job: a caller whose open fails is left with a handle that find() cannot match.
    handle = 0;
    PaperSize paper;
    std::string destination;
    std::unique_ptr<PendingFile> file;
    if (environment_.print_file) {
        // The file is created now, so a path that cannot be written fails the open instead of
        // surfacing after all the pages have been drawn.
        file = PendingFile::create(files_, *environment_.print_file);
        if (!file) {
            return logged(environment_, PrinterStatus::output_failed, "print: create",
                          environment_.print_file->string(), errno);
        }
        paper = system_default_paper(environment_);
    } else {
        const bool choose = (open_flags & kPrinterOpenAlternate) != 0;
        PrintDestination found;
        const PrinterStatus status =
            find_print_destination(environment_, choose ? &chooser_ : nullptr, found);
        if (status != PrinterStatus::ok) {
            return logged(environment_, status, "print: open",
                          choose ? "the chosen printer" : "the default printer", 0);
        }
        destination = found.name;
        paper = found.paper.value_or(system_default_paper(environment_));
    }
    if ((open_flags & kPrinterOpenLandscape) != 0) {
        // Done after both branches, so landscape turns the paper whichever way it was found: 595
        // by 842 becomes 842 by 595.
        std::swap(paper.width, paper.height);
    }
    auto job = std::make_unique<Job>(paper, trimmed(document_title));
    if (!job->renderer.ok()) {
        return PrinterStatus::render_failed;
    }
    job->destination = std::move(destination);
    job->file = std::move(file);
    // Steps past 0, which stands for no job, and past handles still open. With the counter at 1
    // and jobs 1 and 2 open, the new job gets 3.
    while (next_handle_ == 0 || jobs_.count(next_handle_) != 0) {
        ++next_handle_;
    }
    handle = next_handle_++;
    jobs_.emplace(handle, std::move(job));
    return PrinterStatus::ok;
}

PrinterStatus SystemPrinter::set_font(PrinterHandle handle, std::string_view font_name,
                                      std::uint32_t size_points, std::uint32_t style) {
    Job* job = find(handle);
    if (job == nullptr) {
        return PrinterStatus::no_such_job;
    }
    // 288 is accepted and 289 rejected; this and the font check below come before the renderer is
    // touched, so a refused call leaves the current font in place.
    if (size_points > kLargestFontSize) {
        return PrinterStatus::bad_argument;
    }
    const std::string_view name = trimmed(font_name);
    const std::optional<std::string> family = fonts_.family_for(name);
    if (!family) {
        return PrinterStatus::font_rejected;
    }
    // Size 0 selects the default, 10 points.
    const double size = size_points == 0 ? kDefaultFontSize : static_cast<double>(size_points);
    // Both names go through font_name_key(), so they are compared in the same form. The line-draw
    // font is set apart from the text font and takes no style.
    if (font_name_key(name) == font_name_key(kLineDrawFontName)) {
        job->renderer.set_line_draw_font(*family, size);
    } else {
        // Style bits outside italic, underline and bold are dropped here, not refused.
        job->renderer.set_text_font(*family, size, style & kKnownStyles);
    }
    return PrinterStatus::ok;
}

PrinterStatus SystemPrinter::write(PrinterHandle handle, const char* bytes, std::uint32_t length) {
    Job* job = find(handle);
    if (job == nullptr) {
        return PrinterStatus::no_such_job;
    }
    // A null pointer with length 0 is a valid empty write.
    if (bytes == nullptr && length > 0) {
        return PrinterStatus::bad_argument;
    }
    job->renderer.write(std::string_view(bytes, length));
    return job->renderer.ok() ? PrinterStatus::ok : PrinterStatus::render_failed;
}

PrinterStatus SystemPrinter::control(PrinterHandle handle, std::uint16_t request) {
    Job* job = find(handle);
    if (job == nullptr) {
        return PrinterStatus::no_such_job;
    }
    if (request != kPrinterNewPage) {
        return PrinterStatus::bad_argument;
    }
    job->renderer.new_page();
    return PrinterStatus::ok;
}

PrinterStatus SystemPrinter::set_color(PrinterHandle handle, std::uint16_t kind, std::uint16_t red,
                                       std::uint16_t green, std::uint16_t blue) {
    Job* job = find(handle);
    if (job == nullptr) {
        return PrinterStatus::no_such_job;
    }
    // Values are capped, not refused: 300 becomes 255. An unknown kind is refused below and
    // changes neither colour.
    const Rgb colour{component(red), component(green), component(blue)};
    if (kind == kPrinterTextColour) {
        job->renderer.set_text_colour(colour);
    } else if (kind == kPrinterBackgroundColour) {
        job->renderer.set_background_colour(colour);
    } else {
        return PrinterStatus::bad_argument;
    }
    return PrinterStatus::ok;
}

PrinterStatus SystemPrinter::info(PrinterHandle handle, PrinterInformationBlock& block) {
    Job* job = find(handle);
    if (job == nullptr) {
        return PrinterStatus::no_such_job;
    }
    const PageState state = job->renderer.state();
    // Adding 0.5 before the cast rounds to the nearest whole number, where the cast alone would
    // cut: 611.6 gives 612, not 611.
    block.page_width = static_cast<std::uint32_t>(state.page_width + 0.5);
    block.page_height = static_cast<std::uint32_t>(state.page_height + 0.5);
    block.lines_per_page = static_cast<std::uint32_t>(state.lines_per_page);
    block.columns_per_line = static_cast<std::uint32_t>(state.columns_per_line);
    block.line = static_cast<std::uint32_t>(state.line);
    block.count = static_cast<std::uint32_t>(state.page);
    block.font_size = static_cast<std::uint32_t>(state.font_size + 0.5);
    block.reserved.fill(0);
    return PrinterStatus::ok;
}

PrinterStatus SystemPrinter::close(PrinterHandle handle) {
    const auto found = jobs_.find(handle);
    if (found == jobs_.end()) {
        return PrinterStatus::no_such_job;
    }
    // The job leaves the map before anything can fail, so the handle is spent whatever close()
    // returns, and a failed close cannot be repeated with it.
    const std::unique_ptr<Job> job = std::move(found->second);
    jobs_.erase(found);
    const std::optional<std::string> pdf = job->renderer.finish();
    if (!pdf) {
        return PrinterStatus::render_failed;
    }
    if (job->file) {
        const bool committed = job->file->commit(*pdf);
        return logged(environment_, committed ? PrinterStatus::ok : PrinterStatus::output_failed,
                      "print: write", environment_.print_file->string(), errno);
    }
    // logged() hands back the status it is given, so the caller sees the result of submit_pdf()
    // unchanged.
    return logged(environment_, submit_pdf(environment_, job->destination, job->title, *pdf),
                  "print: submit", job->destination, 0);
}

PrinterStatus SystemPrinter::discard(PrinterHandle handle) {
    return jobs_.erase(handle) != 0 ? PrinterStatus::ok : PrinterStatus::no_such_job;
}

DestinationList SystemPrinter::list_destinations() const {
    return list_print_destinations(environment_);
}

std::unique_ptr<PrinterRoutines> make_system_printer(PrinterEnvironment environment,
                                                     DestinationChooser chooser,
                                                     FileSystem* files) {
    return std::make_unique<SystemPrinter>(std::move(environment), std::move(chooser), files);
}

}  // namespace talvorn::platform
