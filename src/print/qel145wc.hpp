// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/printer/printer_routines.hpp"
#include "print/copies_route.hpp"
#include "print/print_module.hpp"
#include "print/print_storage.hpp"
#include "print/printer_route.hpp"
#include "print/text_route.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::print {

// `QEL145WC`, the print module. The first call of a job shows the print options dialog;
// every later call is dispatched to the printer route, the text route or the copies route.
// One instance serves one job: the caller makes a fresh one per job and drops it, which
// closes a file still open and discards a print job never ended.
class Qel145wc final : public PrintModule {
  public:
    // A report's text file that cannot be written is logged in `failure_log`, when given.
    Qel145wc(screen::ScreenServices& screen, platform::PrinterRoutines& printer,
             platform::FileSystem& files, std::filesystem::path working_directory,
             std::optional<std::filesystem::path> failure_log = std::nullopt);
    ~Qel145wc() override;
    Qel145wc(const Qel145wc&) = delete;
    Qel145wc& operator=(const Qel145wc&) = delete;

    int call(PrintRequest& request) override;
    void set_results_file_name(std::string_view name) override;

    // The module's storage, for tests.
    const PrintStorage& storage() const { return storage_; }
    const PrinterRoute& printer_route() const { return printer_route_; }
    const CopiesRoute& copies_route() const { return copies_route_; }

  private:
    void run_dialog(PrintRequest& request);
    void dispatch(PrintRequest& request, const RequestWords& words);

    screen::ScreenServices& screen_;
    std::string results_file_name_;
    PrintStorage storage_;
    // Each part is declared after what it uses, so it is released first: the copies route
    // before the printer route it prints through, the routes before the storage they share.
    PrinterRoute printer_route_;
    TextRoute text_route_;
    CopiesRoute copies_route_;
};

// A fresh print module for one job.
std::unique_ptr<PrintModule> make_print_module(
    screen::ScreenServices& screen, platform::PrinterRoutines& printer, platform::FileSystem& files,
    std::filesystem::path working_directory,
    std::optional<std::filesystem::path> failure_log = std::nullopt);

}  // namespace talvorn::print
