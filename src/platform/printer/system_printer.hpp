// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <memory>

#include "platform/file_system.hpp"
#include "platform/printer/font_resolver.hpp"
#include "platform/printer/print_destinations.hpp"
#include "platform/printer/printer_environment.hpp"
#include "platform/printer/printer_routines.hpp"

namespace talvorn::platform {

// The printer routines on this system: each job becomes one PDF (pango and cairo), which
// close() hands to CUPS, or writes to the environment's print file instead.
//
// open(): with a print file, a temporary file is made beside it (no scheduler is asked and
// no printer chosen) and the page is the system's default paper. Otherwise the scheduler is
// asked for its destinations; open fails when it does not answer (no_scheduler) or has none
// (no_destination). With the alternate-printer flag the chooser gets the destinations, the
// default first, and its nullopt cancels the open (cancelled); without that flag, or without
// a chooser, the default destination is used. The page is the destination's default media,
// else the system's default paper; landscape turns it.
//
// set_font(): see resolve_font_family(); "MF LINEDRAW" prints the box-drawing characters in
// a monospace font that has them, one cell of the text font wide. Sizes above 288 points
// are rejected (bad_argument).
//
// info(): count (bytes 24-27) is the number of the page the next text goes on, from 1.
class SystemPrinter final : public PrinterRoutines {
  public:
    // The print file is written through `files` (the real file system when none is given).
    SystemPrinter(PrinterEnvironment environment, DestinationChooser chooser,
                  FileSystem* files = nullptr);
    ~SystemPrinter() override;

    PrinterStatus open(PrinterHandle& handle, std::string_view document_title,
                       std::uint32_t open_flags, std::uint32_t parent_window) override;
    PrinterStatus set_font(PrinterHandle handle, std::string_view font_name,
                           std::uint32_t size_points, std::uint32_t style) override;
    PrinterStatus write(PrinterHandle handle, const char* bytes, std::uint32_t length) override;
    PrinterStatus control(PrinterHandle handle, std::uint16_t request) override;
    PrinterStatus set_color(PrinterHandle handle, std::uint16_t kind, std::uint16_t red,
                            std::uint16_t green, std::uint16_t blue) override;
    PrinterStatus info(PrinterHandle handle, PrinterInformationBlock& block) override;
    PrinterStatus close(PrinterHandle handle) override;
    PrinterStatus discard(PrinterHandle handle) override;

    // The print system's destinations, the default first.
    DestinationList list_destinations() const;

  private:
    struct Job;
    Job* find(PrinterHandle handle);

    PrinterEnvironment environment_;
    DestinationChooser chooser_;
    std::unique_ptr<PosixFileSystem> own_files_;  // when the caller gave none
    FileSystem& files_;
    FontResolver fonts_;
    std::map<PrinterHandle, std::unique_ptr<Job>> jobs_;
    PrinterHandle next_handle_ = 1;
};

// The printer routines the program uses.
std::unique_ptr<PrinterRoutines> make_system_printer(PrinterEnvironment environment,
                                                     DestinationChooser chooser,
                                                     FileSystem* files = nullptr);

}  // namespace talvorn::platform
