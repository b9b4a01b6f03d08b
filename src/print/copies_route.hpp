// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "platform/file_system.hpp"
#include "platform/record_file.hpp"
#include "print/print_request.hpp"
#include "print/print_storage.hpp"
#include "print/printer_route.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::print {

// The copies route: prints the first copy as the requests come and keeps every request,
// whole, in the spool "QEL145N.DAT"; the request that ends the job replays the spool once
// for each further copy, each but the last followed by a new page, then closes the job.
class CopiesRoute {
  public:
    static constexpr std::string_view kSpoolName = "QEL145N.DAT";

    CopiesRoute(platform::FileSystem& files, screen::ScreenServices& screen,
                std::filesystem::path working_directory, PrintStorage& storage,
                PrinterRoute& printer);
    // Releasing the module closes the spool if it is still open.
    ~CopiesRoute();
    CopiesRoute(const CopiesRoute&) = delete;
    CopiesRoute& operator=(const CopiesRoute&) = delete;

    void handle(PrintRequest& request);
    // The same, with the request's words already read.
    void handle(PrintRequest& request, const RequestWords& words);

    // How many replay passes ran to their end (for tests).
    int replays_done() const { return replays_done_; }
    std::filesystem::path spool_path() const { return working_directory_ / kSpoolName; }

  private:
    void append(const PrintRequest& request);
    void replay(PrintRequest& request);
    // One pass over the spool; false when the spool could not be read back.
    bool replay_pass(PrintRequest& request, bool last_pass);
    // Makes the spool readable from its start; false when it cannot be.
    bool rewind();
    // After a failed spool call (file_status_): no copy is replayed from the spool any more,
    // and the operator is told when the disk is full.
    void lose_spool();

    screen::ScreenServices& screen_;
    std::filesystem::path working_directory_;
    PrintStorage& storage_;
    PrinterRoute& printer_;
    platform::RecordFile spool_;
    platform::FileStatus file_status_;
    bool spool_failed_ = false;
    int replays_done_ = 0;
};

}  // namespace talvorn::print
