// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "platform/printer/printer_routines.hpp"
#include "print/font_name_record.hpp"
#include "print/print_request.hpp"
#include "print/print_storage.hpp"
#include "print/request_words.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::print {

// What "RESET" and "HALT" do on the printer route.
enum class EndAction {
    ByEndMode,  // a new page in a multi-report or copies job, else the job is closed
    NewPage,    // always a new page (the copies route, which closes the job itself)
};

// The printer route: opens the job, carries out the font commands, prints lines with their
// advances, page breaks, line-draw runs and colour codes, and ends the job. A failed write
// abandons the job (it is discarded, never printed half done) and sends the rest of the
// job to the junk text file.
class PrinterRoute {
  public:
    PrinterRoute(platform::PrinterRoutines& printer, screen::ScreenServices& screen,
                 PrintStorage& storage);
    // A job still open here was never ended: it is discarded.
    ~PrinterRoute();
    PrinterRoute(const PrinterRoute&) = delete;
    PrinterRoute& operator=(const PrinterRoute&) = delete;

    // Opens the print job with the chosen page format and printer, and chooses the default
    // font. On failure tells the operator, writes "CANCEL" into the request and returns false.
    bool open(PrintRequest& request);

    // Handles one request. Does nothing once the job is closed or abandoned.
    void handle(PrintRequest& request, EndAction end_action);
    // The same, with the request's words already read.
    void handle(PrintRequest& request, const RequestWords& words, EndAction end_action);

    // Ends the job: its pages go to the printer. A job the print system did not take is
    // told to the operator as a failed write.
    void close();

    bool job_open() const { return job_open_; }
    // A write failed (or the pages did not get there) during this job.
    bool failed() const { return failed_; }

    std::uint32_t font_size() const { return font_size_; }
    std::uint32_t font_style() const { return font_style_; }
    const FontNameRecord& current_font() const { return current_font_; }
    const FontNameRecord& default_font() const { return default_font_; }

  private:
    bool choose_default_font();
    void set_size(std::uint32_t points, PrintRequest& request);
    void set_style(std::uint32_t style, PrintRequest& request);
    void set_font(PrintRequest& request);
    void use_requested_font(PrintRequest& request);
    void read_printer_information(PrintRequest& request);
    void print_line(PrintRequest& request, const Advance& advance);
    // Writes the line's pieces; false when a write failed.
    bool write_line(PrintRequest& request);
    bool write_run(const std::string& run);
    void line_end();
    void abandon_after_failed_write();

    platform::PrinterRoutines& printer_;
    screen::ScreenServices& screen_;
    PrintStorage& storage_;

    platform::PrinterHandle handle_ = 0;
    platform::PrinterStatus status_ = platform::PrinterStatus::ok;
    bool job_open_ = false;
    bool failed_ = false;
    FontNameRecord default_font_;
    FontNameRecord current_font_;
    FontNameRecord requested_font_;
    std::uint32_t font_size_ = 0;
    std::uint32_t font_style_ = platform::kFontRegular;
    platform::PrinterInformationBlock information_;
};

// The open flags for the chosen options: 16, plus 4 (portrait) or 8 (landscape), plus 1
// when the operator picks the printer.
std::uint32_t printer_open_flags(const PrintOptions& options);

}  // namespace talvorn::print
